#pragma once
// The token endpoint's answer to a code exchange or a refresh.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "client/auth/token_set.h"

namespace vardant::auth {

// The pair the answer grants, expiring "expires_in" seconds after `now`, or
// why the answer is unusable (never quoting it: it holds secrets).
// `scope_fallback` stands in for a missing "scope"; `refresh_fallback` for a
// missing "refresh_token", which is an error without one.
std::variant<TokenSet, std::string> parse_token_reply(std::string_view body, UtcTime now,
                                                      std::string_view scope_fallback,
                                                      const std::optional<std::string>& refresh_fallback);

}  // namespace vardant::auth
