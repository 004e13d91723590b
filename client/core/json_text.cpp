/*
 * Turns one JSON value into display text by switching on its stored type, so signed, unsigned and
 * real numbers each take a conversion that fits their range. Containers are handed to write_json,
 * while null, binary and discarded values reach the default and give an empty string.
 */
#include "client/core/json_text.h"

#include <nlohmann/json.hpp>

#include "client/core/numbers.h"

namespace vardant {

std::string fancy_text(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::number_integer:
            return std::to_string(value.get<int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<uint64_t>());
        case Json::value_t::number_float:
            return format_shortest(value.get<double>());
        case Json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case Json::value_t::array:
        case Json::value_t::object:
            // Shown to a person: an accented name stays readable.
            return write_json(value, JsonStyle{-1, ",", ":", false});
        default:
            return {};
    }
}

}  // namespace vardant
