// Apart from the rest of the record's rules: the script helper links only
// this file of the folder, for its one host function.
#include "client/loadout/loadout_record.h"

namespace vardant::loadout {

bool has_item_tag(std::string_view name, std::string_view tag) {
    if (name.empty() || name.back() != ')') return false;
    const std::string_view body = name.substr(0, name.size() - 1);
    const auto open = body.rfind(" (");
    if (open == std::string_view::npos) return false;
    std::string_view tags = body.substr(open + 2);
    while (true) {
        const auto comma = tags.find(',');
        if (tags.substr(0, comma) == tag) return true;
        if (comma == std::string_view::npos) return false;
        tags.remove_prefix(comma + 1);
    }
}

}  // namespace vardant::loadout
