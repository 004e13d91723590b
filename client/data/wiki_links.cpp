/*
 * Resolves wiki titles, page types and records against the constant tables in the header and
 * builds link texts from the results. A short link goes from title to web path through
 * category_url_prefix, gains the encoded last path element, and then has its longest known prefix
 * replaced by a route code. An exchange address adds a per-type offset to the record's Id. The
 * lookups are linear scans over small tables, and a miss comes back as null, an empty view or
 * nullopt.
 */
#include "client/data/wiki_links.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

bool is_kept_byte(unsigned char c) {
    // Explicit ASCII ranges keep the result independent of the locale and leave the bytes of
    // multi-byte UTF-8 characters to be escaped.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-_.!*'()").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

const WikiCategory* find_category(std::string_view title) {
    for (const std::span<const WikiCategory> section :
         {std::span<const WikiCategory>(ITEMS_CATEGORIES), std::span<const WikiCategory>(INFO_CATEGORIES)}) {
        for (const auto& category : section) {
            if (category.title == title) return &category;
        }
    }
    return nullptr;
}

std::string_view section_for_category(std::string_view title) {
    for (const auto& category : ITEMS_CATEGORIES) {
        if (category.title == title) return "Items";
    }
    // Item titles have already returned above, so a hit here can only come from INFO_CATEGORIES.
    return find_category(title) ? "Information" : "";
}

std::string_view category_url_prefix(std::string_view title) {
    // A category's own path wins over a sub-category of the same title, as with "Medical Tools". A
    // category with an empty path falls through to the sub-category search.
    if (const auto* category = find_category(title); category && !category->web_path.empty()) {
        return category->web_path;
    }
    for (const auto& category : ITEMS_CATEGORIES) {
        for (const auto& sub : category.subcategories) {
            if (sub.title == title) return sub.web_path;
        }
    }
    return {};
}

std::string_view short_link_origin() { return VARDANT_SHORT_LINK_HOST; }

std::string encode_uri_safe(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // char may be signed; without the cast a byte above 0x7F could be negative, and the shift
        // below would index outside kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') {
            out += '~';
        } else if (is_kept_byte(c)) {
            out += ch;
        } else {
            out += '%';
            // The high four bits come first, then the low four: "/" is 0x2F and becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> get_short_url(const std::vector<std::string>& path) {
    if (path.empty()) return std::nullopt;
    std::string web_path(category_url_prefix(path.front()));
    if (web_path.empty()) return std::nullopt;
    // Only the first and last elements count; anything between them is left out of the link.
    if (path.size() >= 2) web_path += "/" + encode_uri_safe(path.back());
    const ShortRoute* best = nullptr;
    for (const auto& route : SHORT_ROUTE_BY_PREFIX) {
        // "/items/weapons" matches both "/items" and its own entry. Comparing lengths picks the
        // longer one, so the order of the table does not matter.
        if (web_path.starts_with(route.prefix) && (!best || route.prefix.size() > best->prefix.size()))
            best = &route;
    }
    if (!best) return std::nullopt;
    // For "Mobs" and "Atrox" the web path is "/information/mobs/Atrox"; its prefix becomes "nm"
    // and the rest, "/Atrox", is appended with its slash.
    return std::string(short_link_origin()) + "/" + std::string(best->code) +
           web_path.substr(best->prefix.size());
}

std::optional<int64_t> type_id_offset(std::string_view type) {
    for (const auto& row : TYPE_ID_OFFSETS) {
        if (row.type == type) return row.offset;
    }
    return std::nullopt;
}

std::string_view page_type_entity(std::string_view page_type) {
    for (const auto& row : PAGE_TYPE_TO_ENTITY) {
        if (row.page_type == page_type) return row.entity_type;
    }
    return {};
}

std::string exchange_type_for(std::string_view page_type_id, const Json& item) {
    if (page_type_id == "furniture" || page_type_id == "teleportationchips") {
        const Json& own = deep_get(item, "Type");
        // The record's own type is used only if it has an offset, since exchange_url could build
        // nothing from it otherwise. Without one, the page type's entity applies.
        if (own.is_string() && type_id_offset(own.get_ref<const std::string&>()))
            return own.get<std::string>();
    }
    return std::string(page_type_entity(page_type_id));
}

std::optional<std::string> exchange_url(const Json& item, std::string_view base_url,
                                        std::string_view entity_type) {
    std::string type(entity_type);
    if (type.empty()) {
        const Json& own = deep_get(item, "Type");
        if (own.is_string()) type = own.get<std::string>();
    }
    const Json& id = deep_get(item, "Id");
    const auto offset = type_id_offset(type);
    // A real such as 12.0 is refused along with text and null, because a listing number must be
    // whole. A Weapon with Id 12 gives 2000012.
    if (!id.is_number_integer() || !offset) return std::nullopt;
    return std::string(base_url) + "/market/exchange/listings/" + std::to_string(id.get<int64_t>() + *offset);
}

}  // namespace vardant::data
