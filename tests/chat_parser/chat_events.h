#pragma once
// Test views of the chat pipeline: the published chat events as JSON objects
// ({"event": name, fields...}) and the chat tables as rows in the sqlite3
// shell's form.
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/event_bus.h"
#include "client/core/json.h"

namespace vardant::test {

class SqliteObserver;

// Records every chat event published on the bus, in order; thread-safe.
class ChatEventRecorder {
public:
    explicit ChatEventRecorder(EventBus& bus);
    std::vector<Json> events() const;
    // Events recorded since the last call.
    std::vector<Json> take();
    size_t count(std::string_view event) const;

private:
    mutable std::mutex mutex_;
    std::vector<Json> events_;
    std::vector<Subscription> subscriptions_;
};

// Every chat table that has rows, in id order, each row its columns joined by
// "|" (NULL as "NULL"): skill_gains timestamp|skill_name|amount|is_attribute;
// combat_events timestamp|event_type|amount; loot_groups
// timestamp|total_value_ped; loot_items group|item_name|quantity|value_ped (the
// group's place among the stored groups, from 1);
// tier_increases timestamp|item_name|tier; enhancer_breaks
// timestamp|enhancer_name|item_name|remaining|shrapnel_ped; globals
// timestamp|global_type|player_name|target_name|value|value_unit|location|is_hof|is_ath;
// trade_messages timestamp|channel|username|message.
std::map<std::string, std::vector<std::string>> chat_table_rows(SqliteObserver& observer);

}  // namespace vardant::test
