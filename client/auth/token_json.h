#pragma once
// The secret's text in the credential store: one JSON object with
// "access_token", "refresh_token", "expires_at" and "scope", in that order.
#include <optional>
#include <string>
#include <string_view>

#include "client/auth/token_set.h"

namespace vardant::auth {

// "YYYY-MM-DDTHH:MM:SS", with ".ffffff" when the microseconds are not zero; UTC.
std::string format_expiry(UtcTime time);
// The writer's form, with a fraction of 1 to 6 digits or none; nothing for any
// other form or an impossible date.
std::optional<UtcTime> parse_expiry(std::string_view text);

std::string token_set_json(const TokenSet& tokens);
// Nothing when the text is not a JSON object, a member other than "scope" is
// missing, a member is not text, or the expiry does not parse.
std::optional<TokenSet> parse_token_set_json(std::string_view text);

}  // namespace vardant::auth
