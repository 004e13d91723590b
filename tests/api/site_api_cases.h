#pragma once
// Runs site-client operations and turns what they answer or raise into one
// JSON value, so tables of cases can compare outcomes.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "client/api/vardant_client.h"

namespace vardant::test {

// {"raised": type, "what": text[, "status": n, "body": text]} for the three
// error types; the answer otherwise (null for nothing).
Json outcome_of(const std::function<Json(api::VardantClient&)>& operation, api::VardantClient& client);

inline Json answer(std::optional<Json> value) { return value ? std::move(*value) : Json(nullptr); }
inline Json answer(bool value) { return Json(value); }
inline Json answer(Json value) { return value; }

inline Json raised(const std::string& type, const std::string& what) {
    return Json{{"raised", type}, {"what", what}};
}

}  // namespace vardant::test
