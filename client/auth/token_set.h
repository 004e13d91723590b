#pragma once
// The two records of sign-in: the token pair the OAuth client holds and
// stores, and the public view it publishes (AuthState, shared with the core).
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/auth_state.h"

namespace vardant {
class Clock;
}

namespace vardant::auth {

using UtcTime = std::chrono::sys_time<std::chrono::microseconds>;

// The token texts are secrets: never logged, shown or written anywhere but
// the credential store.
struct TokenSet {
    std::string access_token;
    // Empty text counts as none.
    std::string refresh_token;
    UtcTime expires_at{};
    // Granted scopes separated by single blanks.
    std::string scope;

    bool is_expired(const Clock& clock) const;
    // Negative once expired.
    double seconds_until_expiry(const Clock& clock) const;

    friend bool operator==(const TokenSet&, const TokenSet&) = default;
};

UtcTime utc_now_micros(const Clock& clock);

// The scope text split at blanks; empty parts dropped.
std::vector<std::string> split_scopes(std::string_view scope);

}  // namespace vardant::auth
