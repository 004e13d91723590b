#pragma once
// Routing on the raw target and the strict checks the real service makes
// before a route's handler runs.
#include <functional>
#include <string>
#include <vector>

#include "tests/fake_service/fake_types.h"

namespace vardant::fake {

struct TokenCheck {
    enum class Result { ok, unauthorized, insufficient_scope };
    Result result = Result::unauthorized;
    std::string user_id;
};
// Looks up the token of an "Authorization" value against a scope.
using TokenLookup = std::function<TokenCheck(const std::string& authorization, const std::string& scope)>;

// Unknown path 404, wrong method 405; then authorization (public route with
// "Authorization" 400, bad token 401, missing scope 403), query and body checks
// (400, or 415 for a wrong content type), then the handler.
// `matched` receives "METHOD pattern" of the route that answered, when one did.
Reply dispatch(const std::vector<RouteSpec>& routes, const RecordedRequest& request,
               const TokenLookup& tokens, std::string* matched = nullptr);

// The segments of a raw path, each decoded on its own; nothing when a
// percent sign is malformed.
std::optional<std::vector<std::string>> split_path(std::string_view raw_path);

}  // namespace vardant::fake
