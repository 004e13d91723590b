#pragma once
// The sign-in endpoints under "/api/oauth", as strict as a real
// authorization server: authorize (with PKCE S256), token (code exchange and
// refresh), revoke and userinfo. The tokens it issues go into the service's
// token registry, so they work on every signed-in site route. Faults (error
// statuses, dropped connections, delays) come from the service's fault list.
#include <memory>
#include <string>
#include <vector>

#include "tests/fake_service/fake_service.h"

namespace vardant::fake {

enum class AuthorizeMode {
    approve,      // 302 to the redirect address with a code and the state
    deny,         // 302 with error=access_denied
    tamper,       // 302 with a code and another state
    no_redirect,  // a 200 page that never sends the browser back
};

class OAuthRoutes {
public:
    struct State;
    explicit OAuthRoutes(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void set_authorize_mode(AuthorizeMode mode);
    // Token answers without "scope".
    void set_omit_scope(bool omit);
    // Refresh answers without "refresh_token" (the old one stays valid).
    void set_omit_refresh_token(bool omit);
    // Tokens of about 1.5 KB each.
    void set_large_tokens(bool large);
    // The scopes new tokens carry; all of them by default.
    void set_token_scopes(std::vector<std::string> scopes);
    void set_expires_in(int64_t seconds);

    // Refresh grants that reached the route.
    int refresh_calls() const;
    std::vector<std::string> revoked_tokens() const;
    // Every code, access token and refresh token handed out so far.
    std::vector<std::string> issued_secrets() const;
    std::string last_access_token() const;
    std::string last_refresh_token() const;

private:
    std::shared_ptr<State> state_;
};

// Adds the routes, replacing earlier ones, and answers their controls.
std::shared_ptr<OAuthRoutes> add_oauth_routes(FakeService& service);

}  // namespace vardant::fake
