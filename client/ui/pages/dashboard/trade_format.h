#pragma once
// Trade-chat lines as ticker HTML: bracketed waypoints become "wp:" links
// (copied, never opened), bracketed item names links to the item's wiki page
// on the site, or to the site's search when the item is not known.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vardant::ui {

// Item name to item type, from the public item list.
using ItemLookup = std::unordered_map<std::string, std::string>;

struct TypePath {
    std::string_view type;
    std::string_view path;
};

// The site's wiki path of each item type.
extern const std::array<TypePath, 30> TYPE_PATHS;
// The wiki path of `type`, or nothing.
std::optional<std::string_view> type_path(std::string_view type);

// The name without a trailing gender tag: "X (M)" gives "X", "X (F,L)" gives
// "X (L)"; nothing when the name has no such tag.
std::optional<std::string> strip_gender(std::string_view name);

// The wiki's slug of an item name: blanks become "~", a "~" of the name
// "%257E", and a name of dots only stays encoded.
std::string encode_slug(std::string_view name);

// The percent-encoding of the site's search: letters, digits, "_.-~" and "/"
// stay, everything else goes as %XX of its UTF-8 bytes.
std::string encode_search(std::string_view text);

// "[Calypso, 612, 754, 110, Waypoint]" without its brackets.
bool is_waypoint(std::string_view inside);

// The message as HTML: text escaped, bracketed parts as links (above).
std::string format_trade_message(std::string_view text, std::string_view base_url, const ItemLookup& items);

// At most `max_chars` code points, the last one "…" when it was cut.
std::string elide(std::string_view text, size_t max_chars);

}  // namespace vardant::ui
