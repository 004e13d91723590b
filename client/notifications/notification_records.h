#pragma once
// The record of one notification, the sources that make them, and the
// user's rules for globals in their stored form.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/chat_time.h"
#include "client/core/constants.h"
#include "client/core/event.h"
#include "client/core/json.h"

namespace vardant::notifications {

inline constexpr std::string_view SOURCE_GLOBAL = "global";
inline constexpr std::string_view SOURCE_TRADE_CHAT = "trade_chat";
inline constexpr std::string_view SOURCE_VARDANT = "vardant";
inline constexpr std::string_view SOURCE_SYSTEM = "system";
inline constexpr std::string_view SOURCE_STREAM = "stream";
inline constexpr std::string_view SOURCE_EXCHANGE = "exchange";

// Titles and bodies are plain text from outside (player names, chat, the
// service): views show them as such, never as rich text.
struct Notification {
    std::string id;  // a random UUID (version 4)
    std::string source;
    std::string title;
    std::string body;
    LocalDateTime timestamp;
    bool read = false;
    std::string priority = "normal";  // "low", "normal" or "high"
    Json metadata = Json::object();
    std::optional<int64_t> server_id;  // the service's id, for source "vardant"
};

// Published once per delivered notification, on the thread that made it.
inline constexpr Event<Notification> notification_event{EVENT_NOTIFICATION};

// A map that is no rule: no "id", or a field of the wrong type.
class RuleFormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One rule for globals. Opt-in: a global notifies only when an enabled rule
// says "notify"; any other action silences it.
struct GlobalNotificationRule {
    std::string id;
    bool enabled = true;
    std::string action = "notify";
    int64_t priority = 0;  // higher priorities are tried first
    std::optional<std::string> player_name;
    std::optional<std::string> mob_name;
    std::optional<std::string> item_name;
    std::optional<double> min_value;
    std::optional<std::vector<std::string>> global_types;
    std::optional<bool> require_hof;
    std::optional<bool> require_ath;

    // The stored form: the fields that are not null, in this order.
    Json to_dict() const;
    // From a map's rule fields; other keys are ignored. Throws RuleFormatError.
    static GlobalNotificationRule from_dict(const Json& map);

    friend bool operator==(const GlobalNotificationRule&, const GlobalNotificationRule&) = default;
};

}  // namespace vardant::notifications
