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
    // Counts bytes in `end` and characters apart. For "aéb" and a count of 2, `end` goes to 1
    // after "a", then to 2 and past the continuation byte to 3, so "aé" is returned whole.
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
    if (const auto reason = untrusted_base(base)) return login_failed("Login refused: " + *reason);
    const std::string verifier = generate_code_verifier();
    const std::string challenge = generate_code_challenge(verifier);
    const std::string state = generate_state();
    const int port = static_cast<int>(config_.oauth_redirect_port());
    const std::string redirect = redirect_uri(port);

    // Bound before the browser opens, so a quick redirect finds the port listening. A port that
    // cannot be bound throws out of login(); an early return below stops the listener through its
    // destructor.
    CallbackListener listener(port, state);
    // Nothing could come back: waiting for the redirect would only hold the user up.
    if (!opener_.open(build_auth_url(base, redirect, state, challenge)))
        return login_failed("No browser could be opened for login", "No browser could be opened");
    auth_log().info("Opened browser for login. Waiting for callback on port {}...", port);
    const auto outcome = listener.wait(timings_.callback_wait);

    if (outcome && outcome->error)
        return login_failed("Login failed: " + *outcome->error,
                            "Login failed: " + excerpt(*outcome->error, 100));
    // Covers both an empty outcome, when the time ran out, and a redirect that carried neither a
    // code nor an error.
    if (!outcome || !outcome->code) return login_failed("Login timed out or no code received");
    if (!outcome->state_matches) return login_failed("State mismatch — possible CSRF attack");
    // The exchange repeats the redirect address sent to the authorization page, since OAuth
    // requires the two to match.
    return exchange_code(base, *outcome->code, verifier, redirect);
}

bool OAuthClient::login_failed(const std::string& line, std::string reason) {
    auth_log().error("{}", line);
    std::lock_guard lock(failure_mutex_);
    // Guarded by a mutex of its own, because exchange_code may call this while it holds the token
    // lock.
    login_failure_ = reason.empty() ? line : std::move(reason);
    return false;
}

std::string OAuthClient::login_failure() const {
    std::lock_guard lock(failure_mutex_);
    return login_failure_;
}

std::string login_failed_message(const OAuthClient& client) {
    std::string text(LOGIN_FAILED_TEXT);
    const std::string reason = client.login_failure();
    if (!reason.empty()) text += "\n" + reason;
    return text;
}

bool OAuthClient::exchange_code(const std::string& base, const std::string& code, const std::string& verifier,
                                const std::string& redirect) {
    const auto result = post_form(base, TOKEN_PATH,
                                  {{"grant_type", "authorization_code"},
                                   {"code", code},
                                   {"client_id", std::string(DEFAULT_CLIENT_ID)},
                                   {"redirect_uri", redirect},
                                   {"code_verifier", verifier}});
    // No response means the request itself failed; a reply with status 400 or above is handled
    // next.
    if (!result.has_response()) return login_failed("Token exchange failed: " + result.error().text);
    const auto& response = result.response();
    if (response.status >= 400) {
        // The log gets up to 500 characters of the body, the window only the status.
        return login_failed(
            "Token exchange failed: " + response.status_text() + " — " + excerpt(response.body, kBodyExcerpt),
            "Token exchange failed: " + response.status_text());
    }
    auto parsed = parse_token_reply(response.body, utc_now_micros(clock_), SCOPES, std::nullopt);
    // The parsed reply holds either an error text or the new pair, so past this check
    // std::get<TokenSet> cannot throw.
    if (const auto* error = std::get_if<std::string>(&parsed))
        return login_failed("Token exchange failed: " + *error);
    {
        std::lock_guard lock(token_mutex_);
        // Saved first: a pair the store refused is not kept, so state and store agree.
        const auto saved = store_.save(std::get<TokenSet>(parsed));
        if (!saved.ok) return login_failed("Token exchange failed: " + saved.error);
        tokens_ = std::move(std::get<TokenSet>(parsed));
        // Raised under the same lock that replaces the pair, so a state still on its way from the
        // earlier session is dropped by update_auth_state.
        ++session_;
    }
    // Called after the block has released the token lock, which is not reentrant: taking it again
    // on this thread while held would be undefined behaviour.
    refresh_user_info();
    auth_log().warning("Login successful");
    return true;
}

}  // namespace vardant::auth
