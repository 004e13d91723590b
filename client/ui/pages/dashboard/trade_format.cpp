/*
 * Turns a chat message into HTML in one pass from left to right, escaping the plain stretches and
 * making each bracketed part a link. A waypoint gets a "wp:" target; other parts are looked up in
 * the item list, first without their gender tag and then as written. A known item whose type has a
 * path links to its page, and the rest go to the search. The shown text keeps its brackets and tag
 * in each case.
 */
#include "client/ui/pages/dashboard/trade_format.h"

#include "client/api/url_encoding.h"
#include "client/core/html_text.h"
#include "client/core/regex.h"
#include "client/core/unicode_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

const std::array<TypePath, 30> TYPE_PATHS{{
    {"Weapon", "items/weapons"},
    {"Armor", "items/armors"},
    {"ArmorSet", "items/armorsets"},
    {"Material", "items/materials"},
    {"Blueprint", "items/blueprints"},
    {"Vehicle", "items/vehicles"},
    {"Pet", "items/pets"},
    {"Clothing", "items/clothing"},
    {"MedicalTool", "items/medicaltools/tools"},
    {"MedicalChip", "items/medicaltools/chips"},
    {"Refiner", "items/tools/refiners"},
    {"Scanner", "items/tools/scanners"},
    {"Finder", "items/tools/finders"},
    {"WeaponAmplifier", "items/attachments/weaponamplifiers"},
    {"WeaponVisionAttachment", "items/attachments/weaponvisionattachments"},
    {"FinderAmplifier", "items/attachments/finderamplifiers"},
    {"Enhancer", "items/attachments/enhancers"},
    {"MindforceImplant", "items/attachments/mindforceimplants"},
    {"Consumable", "items/consumables/stimulants"},
    {"Capsule", "items/consumables/capsules"},
    {"Furniture", "items/furnishings/furniture"},
    {"Decoration", "items/furnishings/decorations"},
    {"StorageContainer", "items/furnishings/storagecontainers"},
    {"Sign", "items/furnishings/signs"},
    {"Excavator", "items/tools/excavators"},
    {"TeleportationChip", "items/tools/teleportationchips"},
    {"EffectChip", "items/tools/effectchips"},
    {"MiscTool", "items/tools/misctools"},
    {"Absorber", "items/attachments/absorbers"},
    {"ArmorPlating", "items/attachments/armorplatings"},
}};

namespace {

// Needs at least one character between the brackets, so "[]" stays plain text.
const Regex& bracket_pattern() {
    static const Regex regex(R"(\[[^\]]+\])");
    return regex;
}

// Some text, then three whole numbers right before "Waypoint" at the very end; a number with a
// decimal point or a minus sign does not match.
const Regex& waypoint_pattern() {
    static const Regex regex(R"((?s)^.+(?:,\s*\d+){3},\s*Waypoint\z)");
    return regex;
}

// Group 1 is the name without the blanks before the tag, group 2 what follows the comma: "X (F,L)"
// gives "X" and "L", while "X (M)" leaves group 2 without text.
const Regex& gender_pattern() {
    static const Regex regex(R"((?s)^(.*?)\s*\([MF](?:,([^)]*))?\)\s*\z)");
    return regex;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or it would match without end.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Escapes both parts itself, so callers hand over raw text; escaping beforehand would show
// entities to the reader.
std::string link(std::string_view target, std::string_view shown) {
    return "<a href=\"" + escape_html(target) + "\" style=\"color:" + theme::ACCENT +
           ";text-decoration:underline\">" + escape_html(shown) + "</a>";
}

}  // namespace

std::optional<std::string_view> type_path(std::string_view type) {
    for (const auto& entry : TYPE_PATHS) {
        if (entry.type == type) return entry.path;
    }
    return std::nullopt;
}

std::optional<std::string> strip_gender(std::string_view name) {
    RegexMatch match;
    if (!gender_pattern().search(name, match)) return std::nullopt;
    std::string stripped(match.group(1));
    const std::string further(trim_white_space(match.group(2)));
    if (!further.empty()) stripped += " (" + further + ")";
    return stripped;
}

// The order keeps a "~" of the name apart from one that stands for a blank. "A~B C" becomes "A%7EB
// C", the path encoding makes that "A%257EB%20C", and the last step gives "A%257EB~C".
std::string encode_slug(std::string_view name) {
    return replaced(api::encode_path_segment(replaced(std::string(name), "~", "%7E")), "%20", "~");
}

std::string encode_search(std::string_view text) {
    // A "%2F" of the query encoding can only be a "/": "%" itself is encoded.
    return replaced(api::encode_query_value(text), "%2F", "/");
}

bool is_waypoint(std::string_view inside) { return waypoint_pattern().search(inside); }

std::string format_trade_message(std::string_view text, std::string_view base_url, const ItemLookup& items) {
    std::string out;
    size_t copied = 0;
    RegexMatch match;
    while (copied < text.size() && bracket_pattern().search(text, copied, match)) {
        // Escapes the text between the previous bracketed part and this one.
        out += escape_html(text.substr(copied, match.start(0) - copied));
        const std::string_view part = match.group(0);
        const std::string_view inside = part.substr(1, part.size() - 2);
        if (is_waypoint(inside)) {
            out += link("wp:" + std::string(inside), part);
        } else {
            const auto stripped = strip_gender(inside);
            auto found = stripped ? items.find(*stripped) : items.end();
            // Falls back to the name as written, for items whose listed name itself carries the
            // tag.
            if (found == items.end()) found = items.find(std::string(inside));
            std::string target;
            if (found == items.end()) {
                target = std::string(base_url) + "/search?q=" + encode_search(inside);
            } else if (const auto path = type_path(found->second)) {
                // Uses the list's name and not the message's, so the tag is gone from the link
                // when the stripped name matched.
                target = std::string(base_url) + "/" + std::string(*path) + "/" + encode_slug(found->first);
            } else {
                target = std::string(base_url) + "/search?q=" + encode_search(found->first);
            }
            out += link(target, part);
        }
        // A match is at least three characters long, so each round moves forward and the loop
        // ends.
        copied = match.end(0);
    }
    if (copied < text.size()) out += escape_html(text.substr(copied));
    return out;
}

// The ellipsis counts towards the limit: "abcdefg" with a limit of 5 gives "abcd…". A limit of 0
// leaves no room even for that and gives an empty text.
std::string elide(std::string_view text, size_t max_chars) {
    if (count_code_points(text) <= max_chars) return std::string(text);
    if (max_chars == 0) return {};
    return std::string(first_code_points(text, max_chars - 1)) + "\u2026";
}

}  // namespace vardant::ui
