#include "tests/chat_parser/chat_events.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "client/chat_parser/models.h"
#include "client/core/constants.h"
#include "tests/core/database/sqlite_observer.h"

namespace vardant::test {
namespace {

Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }

Json loot_item_json(const LootItem& item) {
    return Json{{"timestamp", item.timestamp.to_string()},
                {"item_name", item.item_name},
                {"quantity", item.quantity},
                {"value_ped", item.value_ped}};
}

Json fields_of(std::string_view event, const std::any& payload) {
    if (event == EVENT_SKILL_GAIN) {
        const auto& e = std::any_cast<const SkillGainEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()},
                    {"skill_name", e.skill_name},
                    {"amount", e.amount},
                    {"is_attribute", e.is_attribute}};
    }
    if (event == EVENT_COMBAT) {
        const auto& e = std::any_cast<const CombatEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()},
                    {"event_type", value_of(e.event_type)},
                    {"amount", optional_json(e.amount)}};
    }
    if (event == EVENT_LOOT_GROUP) {
        const auto& e = std::any_cast<const LootGroup&>(payload);
        Json items = Json::array();
        for (const LootItem& item : e.items) items.push_back(loot_item_json(item));
        return Json{
            {"timestamp", e.timestamp.to_string()}, {"items", items}, {"total_value_ped", e.total_value_ped}};
    }
    if (event == EVENT_TIER_INCREASE) {
        const auto& e = std::any_cast<const TierIncreaseEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()}, {"item_name", e.item_name}, {"tier", e.tier}};
    }
    if (event == EVENT_ENHANCER_BREAK) {
        const auto& e = std::any_cast<const EnhancerBreakEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()},
                    {"enhancer_name", e.enhancer_name},
                    {"item_name", e.item_name},
                    {"remaining", e.remaining},
                    {"shrapnel_ped", e.shrapnel_ped}};
    }
    if (event == EVENT_PLAYER_DEATH) {
        const auto& e = std::any_cast<const PlayerDeathEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()}, {"mob_name", e.mob_name}};
    }
    if (event == EVENT_PLAYER_REVIVED) {
        return Json{{"timestamp", std::any_cast<const PlayerRevivedEvent&>(payload).timestamp.to_string()}};
    }
    if (event == EVENT_GLOBAL) {
        const auto& e = std::any_cast<const GlobalEvent&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()},
                    {"global_type", value_of(e.global_type)},
                    {"player_name", e.player_name},
                    {"target_name", e.target_name},
                    {"value", e.value},
                    {"value_unit", e.value_unit},
                    {"location", optional_json(e.location)},
                    {"is_hof", e.is_hof},
                    {"is_ath", e.is_ath}};
    }
    if (event == EVENT_TRADE_CHAT) {
        const auto& e = std::any_cast<const TradeChatMessage&>(payload);
        return Json{{"timestamp", e.timestamp.to_string()},
                    {"channel", e.channel},
                    {"username", e.username},
                    {"message", e.message}};
    }
    throw std::invalid_argument("not a chat event: " + std::string(event));
}

constexpr std::string_view kChatEvents[] = {
    EVENT_SKILL_GAIN,   EVENT_COMBAT,         EVENT_LOOT_GROUP, EVENT_TIER_INCREASE, EVENT_ENHANCER_BREAK,
    EVENT_PLAYER_DEATH, EVENT_PLAYER_REVIVED, EVENT_GLOBAL,     EVENT_TRADE_CHAT,
};

}  // namespace

Json chat_event_json(std::string_view event, const std::any& payload) {
    Json json = Json::object();
    json["event"] = event;
    json.update(fields_of(event, payload));
    return json;
}

ChatEventRecorder::ChatEventRecorder(EventBus& bus) {
    for (std::string_view event : kChatEvents) {
        subscriptions_.emplace_back(bus, event, [this, event](const std::any& payload) {
            Json json = chat_event_json(event, payload);
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(json));
        });
    }
}

std::vector<Json> ChatEventRecorder::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Json> ChatEventRecorder::take() {
    std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
}

size_t ChatEventRecorder::count(std::string_view event) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const Json& json : events_) n += json["event"] == event ? 1 : 0;
    return n;
}

std::map<std::string, std::vector<std::string>> chat_table_rows(SqliteObserver& observer) {
    static const std::pair<const char*, const char*> kQueries[] = {
        {"skill_gains", "SELECT timestamp, skill_name, amount, is_attribute FROM skill_gains ORDER BY id"},
        {"combat_events", "SELECT timestamp, event_type, amount FROM combat_events ORDER BY id"},
        {"loot_groups", "SELECT timestamp, total_value_ped FROM loot_groups ORDER BY id"},
        // The group as its place among the stored groups, so emptied tables count from 1 again.
        {"loot_items",
         "SELECT (SELECT COUNT(*) FROM loot_groups g WHERE g.id <= i.group_id), item_name, quantity, "
         "value_ped "
         "FROM loot_items i ORDER BY id"},
        {"tier_increases", "SELECT timestamp, item_name, tier FROM tier_increases ORDER BY id"},
        {"enhancer_breaks",
         "SELECT timestamp, enhancer_name, item_name, remaining, shrapnel_ped FROM enhancer_breaks ORDER BY "
         "id"},
        {"globals",
         "SELECT timestamp, global_type, player_name, target_name, value, value_unit, location, is_hof, "
         "is_ath "
         "FROM globals ORDER BY id"},
        {"trade_messages", "SELECT timestamp, channel, username, message FROM trade_messages ORDER BY id"},
    };
    std::map<std::string, std::vector<std::string>> tables;
    for (const auto& [table, query] : kQueries) {
        auto rows = observer.rows(query);
        if (!rows.empty()) tables[table] = std::move(rows);
    }
    return tables;
}

}  // namespace vardant::test
