#pragma once
// The addresses of the browser step of sign-in.
#include <string>
#include <string_view>

namespace vardant::auth {

// "http://127.0.0.1:<port>/callback": sent in the authorization address and
// again in the code exchange.
std::string redirect_uri(int port);

// The authorization page under `base`, its parameters form-encoded (a blank
// as "+", ":" and "/" percent-encoded) in the order the service documents.
std::string build_auth_url(std::string_view base, std::string_view redirect, std::string_view state,
                           std::string_view code_challenge);

}  // namespace vardant::auth
