/*
 * Turns an HTTP result into a JsonAnswer, testing transport failure first, then status, then the
 * body's syntax, so an error page is never parsed as JSON.
 */
#include "client/api/json_answer.h"

namespace vardant::api {

std::optional<Json> parse_json_body(std::string_view body) { return read_json(body); }

JsonAnswer read_json_answer(const HttpResult& result) {
    if (!result.has_response()) return {std::nullopt, result.error().text, 0};
    const HttpResponse& response = result.response();
    if (response.status >= 400) return {std::nullopt, response.status_text(), response.status};
    std::optional<Json> value = parse_json_body(response.body);
    // Status 0 even though a response came: after a 200 with unreadable text, status_failure()
    // stays false.
    if (!value) return {std::nullopt, std::string(NOT_JSON), 0};
    return {std::move(value), {}, response.status};
}

}  // namespace vardant::api
