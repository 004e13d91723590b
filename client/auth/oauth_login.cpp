// Sign-in: the browser step, the loopback redirect and the code exchange.
#include <variant>

#include "client/api/url_encoding.h"
#include "client/auth/auth_log.h"
#include "client/auth/auth_url.h"
#include "client/auth/callback_listener.h"
#include "client/auth/oauth_client.h"
#include "client/auth/pkce.h"
#include "client/auth/token_reply.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/platform/url_opener.h"

namespace vardant::auth {

namespace {

constexpr size_t kBodyExcerpt = 500;

// The first `count` characters of a body, never cutting a UTF-8 sequence.
std::string excerpt(const std::string& body, size_t count) {
    size_t end = 0;
    size_t characters = 0;
    while (end < body.size() && characters < count) {
        ++end;
        while (end < body.size() && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) ++end;
        ++characters;
    }
    return body.substr(0, end);
}

}  // namespace

bool OAuthClient::login() {
    const std::string base = base_url();
    if (const auto reason = untrusted_base(base)) {
        auth_log().error("Login refused: {}", *reason);
        return false;
    }
    const std::string verifier = generate_code_verifier();
    const std::string challenge = generate_code_challenge(verifier);
    const std::string state = generate_state();
    const int port = static_cast<int>(config_.oauth_redirect_port());
    const std::string redirect = redirect_uri(port);

    CallbackListener listener(port, state);
    opener_.open(build_auth_url(base, redirect, state, challenge));
    auth_log().info("Opened browser for login. Waiting for callback on port {}...", port);
    const auto outcome = listener.wait(timings_.callback_wait);

    if (outcome && outcome->error) {
        auth_log().error("Login failed: {}", *outcome->error);
        return false;
    }
    if (!outcome || !outcome->code) {
        auth_log().error("Login timed out or no code received");
        return false;
    }
    if (!outcome->state_matches) {
        auth_log().error("State mismatch — possible CSRF attack");
        return false;
    }
    return exchange_code(base, *outcome->code, verifier, redirect);
}

bool OAuthClient::exchange_code(const std::string& base, const std::string& code, const std::string& verifier,
                                const std::string& redirect) {
    const auto result = post_form(base, TOKEN_PATH,
                                  {{"grant_type", "authorization_code"},
                                   {"code", code},
                                   {"client_id", std::string(DEFAULT_CLIENT_ID)},
                                   {"redirect_uri", redirect},
                                   {"code_verifier", verifier}});
    if (!result.has_response()) {
        auth_log().error("Token exchange failed: {}", result.error().text);
        return false;
    }
    const auto& response = result.response();
    if (response.status >= 400) {
        auth_log().error("Token exchange failed: {} — {}", response.status_text(),
                         excerpt(response.body, kBodyExcerpt));
        return false;
    }
    auto parsed = parse_token_reply(response.body, utc_now_micros(clock_), SCOPES, std::nullopt);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        auth_log().error("Token exchange failed: {}", *error);
        return false;
    }
    {
        std::lock_guard lock(token_mutex_);
        // Saved first: a pair the store refused is not kept, so state and store agree.
        const auto saved = store_.save(std::get<TokenSet>(parsed));
        if (!saved.ok) {
            auth_log().error("Token exchange failed: {}", saved.error);
            return false;
        }
        tokens_ = std::move(std::get<TokenSet>(parsed));
        ++session_;
    }
    refresh_user_info();
    auth_log().warning("Login successful");
    return true;
}

}  // namespace vardant::auth
