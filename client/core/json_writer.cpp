#include "client/core/json.h"

namespace vardant {

// Placeholder until the writer with the program's number and escape rules lands.
std::string write_json(const Json& value, const JsonStyle& style) {
    return value.dump(style.indent, ' ', style.ensure_ascii, Json::error_handler_t::replace);
}

}  // namespace vardant
