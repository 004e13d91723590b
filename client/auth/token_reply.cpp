/*
 * Checks the token endpoint's JSON answer member by member and builds a token pair from it, or
 * returns the first problem as a text. The texts name a member and the kind of fault but never a
 * value. A relative lifetime becomes an absolute expiry by adding it to the caller's time, so the
 * result does not depend on a clock read here.
 */
#include "client/auth/token_reply.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::auth {

namespace {

// Far beyond any real lifetime, and far from overflowing the time type.
constexpr double kLongestLifetimeSeconds = 1e11;

// The text of `name`; nothing when absent or null; an error text when of another kind.
std::variant<std::optional<std::string>, std::string> optional_text(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::optional<std::string>{};
    if (!it->is_string()) return std::string(name) + " is not text";
    return std::optional<std::string>(it->get<std::string>());
}

}  // namespace

std::variant<TokenSet, std::string> parse_token_reply(std::string_view body, UtcTime now,
                                                      std::string_view scope_fallback,
                                                      const std::optional<std::string>& refresh_fallback) {
    const Json object = Json::parse(body, nullptr, false);
    if (object.is_discarded()) return std::string("the answer is not JSON");
    if (!object.is_object()) return std::string("the answer is not a JSON object");

    TokenSet tokens;
    const auto access = optional_text(object, "access_token");
    if (const auto* error = std::get_if<std::string>(&access)) return *error;
    // An empty access token is refused like a missing one, and there is no fallback for it.
    if (!std::get<0>(access) || std::get<0>(access)->empty())
        return std::string("the answer has no access_token");
    tokens.access_token = *std::get<0>(access);

    const auto refresh = optional_text(object, "refresh_token");
    if (const auto* error = std::get_if<std::string>(&refresh)) return *error;
    // The server's own refresh token wins over the fallback, so a rotated one replaces the old.
    if (std::get<0>(refresh)) {
        tokens.refresh_token = *std::get<0>(refresh);
    } else if (refresh_fallback) {
        tokens.refresh_token = *refresh_fallback;
    } else {
        return std::string("the answer has no refresh_token");
    }

    const auto expires_in = object.find("expires_in");
    if (expires_in == object.end()) return std::string("the answer has no expires_in");
    if (!expires_in->is_number() || !std::isfinite(expires_in->get<double>())) {
        return std::string("expires_in is not a number");
    }
    // Must come before the conversion below: 1e11 seconds is 1e17 microseconds, well inside 64
    // bits, while an unchecked value could overflow. The bound applies to both signs, so a small
    // negative lifetime passes and gives an expiry already past.
    if (std::fabs(expires_in->get<double>()) > kLongestLifetimeSeconds)
        return std::string("expires_in is out of range");
    // Whole seconds stay in integer arithmetic. A fraction is rounded to the nearest microsecond:
    // 3600.5 becomes 3600500000.
    const auto lifetime = expires_in->is_number_integer()
                              ? std::chrono::microseconds(std::chrono::seconds(expires_in->get<int64_t>()))
                              : std::chrono::microseconds(std::llround(expires_in->get<double>() * 1e6));
    tokens.expires_at = now + lifetime;

    const auto scope = optional_text(object, "scope");
    if (const auto* error = std::get_if<std::string>(&scope)) return *error;
    // Null counts as missing here too, but an empty text from the server is kept and does not
    // bring in the fallback.
    tokens.scope = std::get<0>(scope) ? *std::get<0>(scope) : std::string(scope_fallback);
    return tokens;
}

}  // namespace vardant::auth
