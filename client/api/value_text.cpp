/*
 * Writes numbers and JSON values as text; a JSON string gives its content without quotes.
 */
#include "client/api/value_text.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace vardant::api {

ValueText::ValueText(int64_t value) {
    // The longest int64_t takes 20 characters, so it fits.
    char buffer[24];
    text_.assign(buffer, std::to_chars(buffer, buffer + sizeof(buffer), value).ptr);
}

ValueText::ValueText(const Json& value)
    : text_(value.is_string() ? value.get<std::string>() : write_json(value)) {}

}  // namespace vardant::api
