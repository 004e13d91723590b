/*
 * Turns a token pair into the JSON text kept in the credential store and back. Writing formats the
 * expiry as UTC text. Reading is strict and all or nothing: one member of the wrong kind, or an
 * expiry in another form, and no pair comes back. Neither malformed JSON nor a wrong member is
 * reported by exception or message, just by an empty result.
 */
#include "client/auth/token_json.h"

#include "client/core/chat_time.h"
#include "client/core/iso_time.h"
#include "client/core/json.h"
#include "client/core/regex.h"
#include "client/core/utf8.h"

#include <nlohmann/json.hpp>

namespace vardant::auth {

namespace {

std::optional<std::string> text_member(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string format_expiry(UtcTime time) {
    // Floor rather than truncation keeps the fraction from going negative before 1970: 1.5 seconds
    // before the epoch splits into second -2 and 500000 microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time - seconds);
    return LocalDateTime{ChatTime::from_seconds(seconds.time_since_epoch().count()),
                         static_cast<int>(micros.count())}
        .to_iso_string();
}

std::optional<UtcTime> parse_expiry(std::string_view text) {
    // Only the form format_expiry writes; the values come from the one reader.
    static const Regex written_form(
        R"(^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]{1,6})?\z)");
    // The pattern checks digits and their places, not their values: month 13 passes it and is left
    // to parse_iso_time(). The \z also refuses a line break after the time.
    if (!is_valid_utf8(text) || !written_form.search(text)) return std::nullopt;
    const auto time = parse_iso_time(text);
    if (!time) return std::nullopt;
    return time->to_utc();
}

std::string token_set_json(const TokenSet& tokens) {
    Json object = Json::object();
    object["access_token"] = tokens.access_token;
    object["refresh_token"] = tokens.refresh_token;
    object["expires_at"] = format_expiry(tokens.expires_at);
    object["scope"] = tokens.scope;
    return write_json(object, JsonStyle::spaced());
}

std::optional<TokenSet> parse_token_set_json(std::string_view text) {
    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return std::nullopt;
    auto access = text_member(object, "access_token");
    auto refresh = text_member(object, "refresh_token");
    const auto expiry_text = text_member(object, "expires_at");
    if (!access || !refresh || !expiry_text) return std::nullopt;
    const auto expires_at = parse_expiry(*expiry_text);
    if (!expires_at) return std::nullopt;
    std::string scope;
    // A missing scope reads as empty, but one that is present and not text, null included, refuses
    // the whole pair.
    if (const auto it = object.find("scope"); it != object.end()) {
        if (!it->is_string()) return std::nullopt;
        scope = it->get<std::string>();
    }
    return TokenSet{std::move(*access), std::move(*refresh), *expires_at, std::move(scope)};
}

}  // namespace vardant::auth
