#pragma once
// Where the site client gets the bearer token of the signed-in user. The
// OAuth client implements it; tests give a fixed token.
#include <optional>
#include <string>

namespace vardant::api {

class AccessTokenSource {
public:
    virtual ~AccessTokenSource() = default;
    // May refresh the token on the calling thread first; nothing when signed out.
    virtual std::optional<std::string> get_access_token() = 0;
    // No request; safe on any thread.
    virtual bool is_authenticated() const = 0;
};

}  // namespace vardant::api
