/*
 * Reads the id and the type out of a location record, turning an unusable value into an absent id
 * or an empty string.
 */
#include "client/ui/widgets/location_record.h"

#include <nlohmann/json.hpp>

namespace vardant::ui {

std::optional<int64_t> location_id(const Json& record) {
    const Json* id = find_member(record, "Id");
    if (id == nullptr) return std::nullopt;
    if (id->is_number_integer()) {
        // Read as int64_t, an unsigned value above INT64_MAX would turn into a negative id.
        if (id->is_number_unsigned() && id->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            return std::nullopt;
        return id->get<int64_t>();
    }
    return std::nullopt;
}

std::string location_type(const Json& record) {
    const Json* properties = find_member(record, "Properties");
    if (properties == nullptr) return {};
    return optional_string_member(*properties, "Type").value_or(std::string());
}

}  // namespace vardant::ui
