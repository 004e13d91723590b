/*
 * Answers expiry questions about a token pair against a given clock and splits its scope text.
 */
#include "client/auth/token_set.h"

#include <algorithm>

#include "client/core/clock.h"

namespace vardant::auth {

// Cut to microseconds, the unit of expires_at, so times taken here compare and subtract exactly.
UtcTime utc_now_micros(const Clock& clock) {
    return std::chrono::floor<std::chrono::microseconds>(clock.utc_now());
}

// The moment of expiry itself already counts as expired.
bool TokenSet::is_expired(const Clock& clock) const { return utc_now_micros(clock) >= expires_at; }

double TokenSet::seconds_until_expiry(const Clock& clock) const {
    return std::chrono::duration<double>(expires_at - utc_now_micros(clock)).count();
}

std::vector<std::string> split_scopes(std::string_view scope) {
    std::vector<std::string> parts;
    size_t start = 0;
    // With "a  b" the steps give "a", an empty part that is dropped, and "b"; start is then 5,
    // past the size of 4, and the loop ends.
    while (start <= scope.size()) {
        const auto end = std::min(scope.find(' ', start), scope.size());
        if (end > start) parts.emplace_back(scope.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace vardant::auth
