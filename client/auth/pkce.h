#pragma once
// The values of the PKCE sign-in (code challenge method S256). New for every
// sign-in; kept only in memory until it ends.
#include <string>
#include <string_view>

namespace vardant::auth {

// RFC 4648 base64url without the trailing "=".
std::string base64url_encode(std::string_view bytes);

// 32 secure random bytes as base64url: 43 characters of A-Z a-z 0-9 "-" "_".
std::string generate_code_verifier();
// base64url(SHA-256(verifier)): 43 characters.
std::string generate_code_challenge(std::string_view verifier);
// Another 32 secure random bytes, encoded the same way.
std::string generate_state();

}  // namespace vardant::auth
