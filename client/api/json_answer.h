#pragma once
// A reply of a web service read as JSON, the same way for every client: a
// transfer that failed or a status of 400 or more is described, a body that
// is not JSON is a failure of its own.
#include "client/api/http_types.h"
#include "client/core/json.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vardant::api {

inline constexpr std::string_view NOT_JSON = "the response is not valid JSON";

// The body as JSON; nothing when it is not valid JSON.
std::optional<Json> parse_json_body(std::string_view body);

// The parsed body, or the failure's description for the caller's log line.
struct JsonAnswer {
    std::optional<Json> value;
    std::string error;
    int status = 0;  // the response's status; 0 without a response
    // The service answered 400 or more.
    bool status_failure() const { return status >= 400; }
};
JsonAnswer read_json_answer(const HttpResult& result);

}  // namespace vardant::api
