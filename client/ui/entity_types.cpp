/*
 * Turns a record's type text into display names, wiki titles and an item test by searching the
 * header's constant tables. Type lookups go through vocabulary_type first, so a list spelling and
 * its type key give the same answer. get_display_type refines only locations and leaves the rest
 * to get_type_name.
 */
#include "client/ui/entity_types.h"

#include <algorithm>

#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// The pointer leads into the table passed in, so that table must outlive it; null means no entry.
template <typename Table>
const auto* find_entry(const Table& table, std::string_view key) {
    const auto it =
        std::find_if(table.begin(), table.end(), [key](const auto& entry) { return entry.key == key; });
    return it == table.end() ? nullptr : &*it;
}

}  // namespace

// The result views either a constant table or the caller's own text, so it must not outlive that
// text.
std::string_view vocabulary_type(std::string_view type) {
    const auto it = std::find_if(TYPE_SPELLINGS.begin(), TYPE_SPELLINGS.end(),
                                 [type](const TypeSpelling& entry) { return entry.spelling == type; });
    return it == TYPE_SPELLINGS.end() ? type : it->type;
}

bool is_item_type(std::string_view type) {
    return std::find(ITEM_TYPES.begin(), ITEM_TYPES.end(), vocabulary_type(type)) != ITEM_TYPES.end();
}

QStringList wiki_path(std::string_view type) {
    type = vocabulary_type(type);
    const auto it = std::find_if(WIKI_PATHS.begin(), WIKI_PATHS.end(),
                                 [type](const WikiPath& p) { return p.type == type; });
    if (it == WIKI_PATHS.end()) return {};
    QStringList path{qs(it->category)};
    if (!it->sub_category.empty()) path.append(qs(it->sub_category));
    return path;
}

std::string get_type_name(std::string_view type) {
    if (type.empty()) return "Other";
    type = vocabulary_type(type);
    const TypeName* entry = find_entry(TYPE_NAMES, type);
    // List keys such as "refiningrecipes" have no type of their own and are found only here, as
    // "Refining Recipe".
    if (entry == nullptr) entry = find_entry(UNTYPED_LIST_NAMES, type);
    return std::string(entry ? entry->display : type);
}

std::string get_display_type(const Json& record) {
    const std::string type = string_member(record, "Type");
    if (vocabulary_type(type) == "Location") {
        std::string sub_type = string_member(record, "LocationType");
        if (sub_type.empty() && record.contains("Properties"))
            sub_type = string_member(record["Properties"], "Type");
        if (!sub_type.empty()) {
            const TypeName* entry = find_entry(LOCATION_TYPE_NAMES, sub_type);
            return std::string(entry ? entry->display : sub_type);
        }
    }
    return get_type_name(type);
}

}  // namespace vardant::ui
