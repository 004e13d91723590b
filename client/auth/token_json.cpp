#include "client/auth/token_json.h"

#include "client/core/chat_time.h"
#include "client/core/json.h"

#include <nlohmann/json.hpp>

namespace vardant::auth {

namespace {

constexpr size_t kSecondsForm = 19;  // "YYYY-MM-DDTHH:MM:SS"
constexpr size_t kMaxFractionDigits = 6;

std::optional<std::string> text_member(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string format_expiry(UtcTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time - seconds);
    return LocalDateTime{ChatTime::from_seconds(seconds.time_since_epoch().count()),
                         static_cast<int>(micros.count())}
        .to_iso_string();
}

std::optional<UtcTime> parse_expiry(std::string_view text) {
    const auto whole = ChatTime::parse(text.substr(0, kSecondsForm));
    if (!whole) return std::nullopt;
    int64_t micros = 0;
    if (text.size() > kSecondsForm) {
        const std::string_view fraction = text.substr(kSecondsForm + 1);
        if (text[kSecondsForm] != '.' || fraction.empty() || fraction.size() > kMaxFractionDigits)
            return std::nullopt;
        for (size_t i = 0; i < kMaxFractionDigits; ++i) {
            int digit = 0;
            if (i < fraction.size()) {
                if (fraction[i] < '0' || fraction[i] > '9') return std::nullopt;
                digit = fraction[i] - '0';
            }
            micros = micros * 10 + digit;
        }
    }
    return UtcTime{std::chrono::seconds(whole->seconds_since_epoch()) + std::chrono::microseconds(micros)};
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
    if (const auto it = object.find("scope"); it != object.end()) {
        if (!it->is_string()) return std::nullopt;
        scope = it->get<std::string>();
    }
    return TokenSet{std::move(*access), std::move(*refresh), *expires_at, std::move(scope)};
}

}  // namespace vardant::auth
