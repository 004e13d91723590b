/*
 * Builds the two addresses of the browser step from fixed paths and the caller's values.
 */
#include "client/auth/auth_url.h"

#include "client/api/url_encoding.h"
#include "client/auth/oauth_constants.h"

namespace vardant::auth {

std::string redirect_uri(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + std::string(CALLBACK_PATH);
}

std::string build_auth_url(std::string_view base, std::string_view redirect, std::string_view state,
                           std::string_view code_challenge) {
    // Only the challenge travels through the browser; the verifier it was derived from is sent
    // later, in the code exchange.
    const std::string query = api::encode_form({
        {"response_type", "code"},
        {"client_id", std::string(DEFAULT_CLIENT_ID)},
        {"redirect_uri", std::string(redirect)},
        {"scope", std::string(SCOPES)},
        {"state", std::string(state)},
        {"code_challenge", std::string(code_challenge)},
        {"code_challenge_method", "S256"},
    });
    // Plain joining: a base ending in "/" would give "//api/oauth/authorize".
    return std::string(base) + std::string(AUTHORIZE_PATH) + "?" + query;
}

}  // namespace vardant::auth
