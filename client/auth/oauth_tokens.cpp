// The access token: handing it out, refreshing it, and the background refresh at start.
#include <variant>

#include "client/auth/auth_log.h"
#include "client/auth/oauth_client.h"
#include "client/auth/token_reply.h"
#include "client/core/logger.h"

namespace vardant::auth {

namespace {

// Signed in with no details: what the background refresh publishes when it could not renew the
// token but did not lose the sign-in either.
AuthState flag_only() {
    AuthState state;
    state.authenticated = true;
    return state;
}

}  // namespace

// Gives nothing when there are no tokens or a needed refresh did not succeed. The signed-out state
// is published here because access_token_grant() still holds the lock when it learns of a
// rejection.
std::optional<std::string> OAuthClient::get_access_token() {
    Grant grant = access_token_grant();
    if (grant.rejected) update_auth_state(AuthState{}, grant.session);
    return std::move(grant.token);
}

// Holds token_mutex_ for the whole call, the network refresh included, so callers arriving
// together wait for one refresh and then find its result instead of spending the same refresh
// token twice.
OAuthClient::Grant OAuthClient::access_token_grant() {
    Grant grant;
    std::lock_guard lock(token_mutex_);
    grant.session = session_.load();
    if (!tokens_) return grant;
    if (tokens_->seconds_until_expiry(clock_) < TOKEN_REFRESH_MARGIN_SECONDS) {
        const RefreshResult result = refresh_token();
        // Read again because a rejected refresh runs forget_tokens(), and the caller must publish
        // under the session number that holds afterwards.
        grant.session = session_.load();
        grant.rejected = result == RefreshResult::rejected;
        // A failed refresh gives no token even if the old one has a few seconds left. The pair
        // itself is kept, so the next call tries again.
        if (result != RefreshResult::refreshed) return grant;
    }
    grant.token = tokens_->access_token;
    return grant;
}

// The caller must hold token_mutex_, since this reads and replaces tokens_. The result tells a
// sign-in that has ended (rejected, tokens forgotten) from a problem that may pass (failed, a pair
// is still held).
OAuthClient::RefreshResult OAuthClient::refresh_token() {
    if (!tokens_ || tokens_->refresh_token.empty()) return RefreshResult::failed;
    const std::string base = base_url();
    if (const auto reason = untrusted_base(base)) {
        auth_log().warning("Token refresh failed (network): {}", *reason);
        return RefreshResult::failed;
    }
    const auto result = post_form(base, TOKEN_PATH,
                                  {{"grant_type", "refresh_token"},
                                   {"refresh_token", tokens_->refresh_token},
                                   {"client_id", std::string(DEFAULT_CLIENT_ID)}});
    if (!result.has_response()) {
        auth_log().warning("Token refresh failed (network): {}", result.error().text);
        return RefreshResult::failed;
    }
    const int status = result.response().status;
    // Just these two statuses end the sign-in. Another error, such as 503, keeps the tokens for a
    // later attempt.
    if (status == 401 || status == 403) {
        auth_log().error("Refresh token rejected (HTTP {}), clearing session", status);
        forget_tokens();
        return RefreshResult::rejected;
    }
    if (status >= 400) {
        auth_log().warning("Token refresh failed (HTTP {}), will retry", status);
        return RefreshResult::failed;
    }
    // Servers may leave the refresh token out of a refresh: the old one stays valid.
    auto parsed = parse_token_reply(result.response().body, utc_now_micros(clock_), tokens_->scope,
                                    tokens_->refresh_token);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        auth_log().warning("Token refresh failed (network): {}", *error);
        return RefreshResult::failed;
    }
    // Kept even when the store refuses it: the old refresh token may already be rotated away.
    tokens_ = std::move(std::get<TokenSet>(parsed));
    const auto saved = store_.save(*tokens_);
    // The caller gets no token this time, but the new pair is already in tokens_, so a later call
    // can use it without another refresh.
    if (!saved.ok) {
        auth_log().warning("Token refresh failed (network): {}", saved.error);
        return RefreshResult::failed;
    }
    return RefreshResult::refreshed;
}

// The outcome is gathered under the lock and acted on after it, because refresh_user_info() takes
// token_mutex_ itself. An expired token with no refresh token leads to neither branch, and nothing
// is published.
void OAuthClient::run_background_refresh() {
    std::optional<AuthState> publish;
    uint64_t session = 0;
    bool read_user_info = false;
    {
        std::lock_guard lock(token_mutex_);
        if (!tokens_) return;
        if (tokens_->is_expired(clock_) && !tokens_->refresh_token.empty()) {
            auth_log().info("Access token expired, refreshing via refresh token...");
            const RefreshResult result = refresh_token();
            session = session_.load();
            if (result == RefreshResult::rejected) {
                publish = AuthState{};
            } else if (result == RefreshResult::failed) {
                publish = flag_only();
            }
        }
        // The order matters: after a rejection tokens_ is empty, and the test of publish keeps it
        // from being dereferenced.
        read_user_info = !publish && !tokens_->is_expired(clock_);
    }
    if (publish) {
        update_auth_state(std::move(*publish), session);
    } else if (read_user_info) {
        refresh_user_info();
    }
}

}  // namespace vardant::auth
