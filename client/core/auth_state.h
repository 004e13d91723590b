#pragma once
// The public view of sign-in, published with "auth_state_changed". Every
// field has a default, so the empty record means signed out. A published
// record is never changed; each change of sign-in publishes a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardant {

struct AuthState {
    bool authenticated = false;
    std::optional<std::string> username;
    std::optional<std::string> avatar_url;
    std::optional<int64_t> user_id;
    std::vector<std::string> scopes;

    friend bool operator==(const AuthState&, const AuthState&) = default;
};

}  // namespace vardant
