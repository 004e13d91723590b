#pragma once
// Applies the user's rules to a global: the first enabled rule that matches,
// in order of priority, decides whether it notifies.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/chat_parser/chat_records.h"
#include "client/notifications/notification_records.h"

namespace vardant::notifications {

// What the rules look at of a global, whether read from the chat log or
// received from the service.
struct GlobalFacts {
    std::string global_type;  // the kind value, such as "kill"
    std::string player_name;
    std::string target_name;
    double value = 0.0;
    std::string value_unit = "PED";
    bool is_hof = false;
    bool is_ath = false;

    static GlobalFacts of(const chat::GlobalEvent& event);
};

class RulesEngine {
public:
    explicit RulesEngine(std::vector<GlobalNotificationRule> rules = {});

    // Replaces all rules, highest priority first; equal priorities keep their order.
    void update_rules(std::vector<GlobalNotificationRule> rules);
    const std::vector<GlobalNotificationRule>& rules() const { return rules_; }

    // (notify, the deciding rule); (false, nothing) when no enabled rule matches.
    std::pair<bool, std::optional<GlobalNotificationRule>> evaluate(const GlobalFacts& global) const;

private:
    std::vector<GlobalNotificationRule> rules_;
    // The name filters of each rule, lower-cased once.
    struct LowerFilters {
        std::optional<std::string> player_name;
        std::optional<std::string> mob_name;
        std::optional<std::string> item_name;
    };
    std::vector<LowerFilters> lower_filters_;
};

}  // namespace vardant::notifications
