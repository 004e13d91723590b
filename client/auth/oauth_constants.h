#pragma once
// The fixed values of sign-in. The fake web service of the tests registers
// the same client identifier.
#include <string_view>

namespace vardant::auth {

inline constexpr std::string_view SCOPES =
    "profile:read skills:read skills:write loadouts:read loadouts:write inventory:read inventory:write "
    "notifications:read notifications:write exchange:read exchange:write";
// The access token is refreshed once fewer seconds than this remain.
inline constexpr int TOKEN_REFRESH_MARGIN_SECONDS = 300;
inline constexpr int CALLBACK_TIMEOUT_SECONDS = 120;
// The public identifier the web service registered for this application.
inline constexpr std::string_view DEFAULT_CLIENT_ID = "6f1c2a9e-4b7d-4e35-9a08-c3d51e7b2f64";

inline constexpr std::string_view AUTHORIZE_PATH = "/api/oauth/authorize";
inline constexpr std::string_view TOKEN_PATH = "/api/oauth/token";
inline constexpr std::string_view REVOKE_PATH = "/api/oauth/revoke";
inline constexpr std::string_view USERINFO_PATH = "/api/oauth/userinfo";
inline constexpr std::string_view CALLBACK_PATH = "/callback";

}  // namespace vardant::auth
