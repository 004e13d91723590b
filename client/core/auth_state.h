#pragma once
// The public view of sign-in, published with "auth_state_changed". Every
// field has a default, so the empty record means signed out. A published
// record is never changed; each change of sign-in publishes a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/core/constants.h"
#include "client/core/event.h"

namespace vardant {

struct AuthState {
    bool authenticated = false;
    std::optional<std::string> username;
    std::optional<std::string> avatar_url;
    std::optional<int64_t> user_id;
    std::vector<std::string> scopes;

    friend bool operator==(const AuthState&, const AuthState&) = default;
};

inline constexpr Event<AuthState> auth_state_changed_event{EVENT_AUTH_STATE_CHANGED};

}  // namespace vardant
