// The user's details after sign-in, and sign-out.
#include "client/auth/auth_log.h"
#include "client/auth/oauth_client.h"
#include "client/core/json.h"
#include "client/core/logger.h"

#include <nlohmann/json.hpp>

namespace vardant::auth {

namespace {

// A member that is absent, null or of another kind counts as missing, so one odd detail in the
// answer does not spoil the others.
std::optional<std::string> text_or_null(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<int64_t> integer_or_null(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    // A JSON integer above INT64_MAX would wrap when read as int64_t: 9223372036854775808 would
    // turn negative. The unsigned test comes first because a negative number read as uint64_t
    // would look huge, and -5 would be refused.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    return it->get<int64_t>();
}

}  // namespace

// Works in three steps: take a token under the lock, ask the server without it, then publish under
// the session number that came with the token. A rejected refresh publishes the signed-out state
// here and ends the call, as the grant then holds no token.
void OAuthClient::refresh_user_info() {
    const Grant grant = access_token_grant();
    if (grant.rejected) update_auth_state(AuthState{}, grant.session);
    if (!grant.token) return;

    std::string failure;
    Json info;
    const std::string base = base_url();
    // Checked before the request is built, so the bearer token does not go to a base that
    // untrusted_base() objects to.
    if (const auto reason = untrusted_base(base)) {
        failure = *reason;
    } else {
        api::HttpRequest request;
        request.url = base + std::string(USERINFO_PATH);
        request.headers = {{"Authorization", "Bearer " + *grant.token}};
        const auto result = send(std::move(request));
        if (!result.has_response()) {
            failure = result.error().text;
        } else if (result.response().status >= 400) {
            failure = result.response().status_text();
        } else {
            info = Json::parse(result.response().body, nullptr, false);
            if (info.is_discarded() || !info.is_object()) failure = "the answer is not a JSON object";
        }
    }

    AuthState state;
    {
        // The request ran without the lock, so the tokens may have gone meanwhile. If it also
        // failed, nothing is published.
        std::lock_guard lock(token_mutex_);
        if (!failure.empty() && !tokens_) {
            auth_log().error("Failed to fetch user info: {}", failure);
            return;
        }
        state.authenticated = true;
        if (failure.empty() && tokens_) state.scopes = split_scopes(tokens_->scope);
    }
    if (failure.empty()) {
        state.username = text_or_null(info, "username");
        state.avatar_url = text_or_null(info, "avatar");
        state.user_id = integer_or_null(info, "id");
    } else {
        // The user stays signed in: only the details are missing.
        auth_log().error("Failed to fetch user info: {}", failure);
    }
    update_auth_state(std::move(state), grant.session);
}

// The token is copied under the lock and revoked after its release, so other token calls need not
// wait for the server. Revocation is best effort: whatever comes of it, the local tokens are
// forgotten and the signed-out state is published.
void OAuthClient::logout() {
    std::optional<std::string> access_token;
    {
        std::lock_guard lock(token_mutex_);
        if (tokens_) access_token = tokens_->access_token;
    }
    if (access_token) revoke_token(*access_token);
    uint64_t session = 0;
    {
        std::lock_guard lock(token_mutex_);
        session = forget_tokens();
    }
    // Published after the lock is released, with the session number forget_tokens() returned for
    // this very change.
    update_auth_state(AuthState{}, session);
    auth_log().warning("Logged out");
}

void OAuthClient::revoke_token(const std::string& access_token) {
    const std::string base = base_url();
    if (const auto reason = untrusted_base(base)) {
        auth_log().warning("Token revocation skipped: {}", *reason);
        return;
    }
    const auto result = post_form(base, REVOKE_PATH,
                                  {{"token", access_token}, {"client_id", std::string(DEFAULT_CLIENT_ID)}});
    if (!result.has_response()) auth_log().error("Token revocation failed: {}", result.error().text);
}

}  // namespace vardant::auth
