/*
 * Gives tests two comparable views of what the chat parser produced: the events published on the
 * bus, as JSON, and the rows stored in the database, as text. The recorder subscribes on
 * construction; each handler turns its record into JSON through the matching fields_of overload,
 * adds the event's name and appends it to one list. Handlers and readers share that list under a
 * mutex, so it can be read while events still arrive. The table rows come separately, through an
 * observer of the database. Deaths and revivals appear only among the events, as no query here
 * covers them.
 */
#include "tests/chat_parser/chat_events.h"

#include "client/chat_parser/chat_records.h"
#include "client/core/constants.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include "tests/core/database/sqlite_observer.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

// An empty optional becomes null, so its key is still present and a comparison can tell "no value"
// from a forgotten field.
Json optional_json(const auto& value) { return value ? Json(*value) : Json(nullptr); }

Json loot_item_json(const LootItem& item) {
    return Json{{"timestamp", item.timestamp.to_string()},
                {"item_name", item.item_name},
                {"quantity", item.quantity},
                {"value_ped", item.value_ped}};
}

// The overloads of fields_of are chosen by record type in the recorder's handler. A new record
// type needs its own overload, or the constructor does not compile for it.
Json fields_of(const SkillGainEvent& e) {
    return Json{{"timestamp", e.timestamp.to_string()},
                {"skill_name", e.skill_name},
                {"amount", e.amount},
                {"is_attribute", e.is_attribute}};
}

Json fields_of(const CombatEvent& e) {
    return Json{{"timestamp", e.timestamp.to_string()},
                {"event_type", value_of(e.event_type)},
                {"amount", optional_json(e.amount)}};
}

Json fields_of(const LootGroup& e) {
    // Starts as an array so that a group without items gives [] and not null.
    Json items = Json::array();
    for (const LootItem& item : e.items) items.push_back(loot_item_json(item));
    return Json{
        {"timestamp", e.timestamp.to_string()}, {"items", items}, {"total_value_ped", e.total_value_ped}};
}

Json fields_of(const TierIncreaseEvent& e) {
    return Json{{"timestamp", e.timestamp.to_string()}, {"item_name", e.item_name}, {"tier", e.tier}};
}

Json fields_of(const EnhancerBreakEvent& e) {
    return Json{{"timestamp", e.timestamp.to_string()},
                {"enhancer_name", e.enhancer_name},
                {"item_name", e.item_name},
                {"remaining", e.remaining},
                {"shrapnel_ped", e.shrapnel_ped}};
}

Json fields_of(const PlayerDeathEvent& e) {
    return Json{{"timestamp", e.timestamp.to_string()}, {"mob_name", e.mob_name}};
}

Json fields_of(const PlayerRevivedEvent& e) { return Json{{"timestamp", e.timestamp.to_string()}}; }

Json fields_of(const GlobalEvent& e) {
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

Json fields_of(const TradeChatMessage& e) {
    return Json{{"timestamp", e.timestamp.to_string()},
                {"channel", e.channel},
                {"username", e.username},
                {"message", e.message}};
}

}  // namespace

ChatEventRecorder::ChatEventRecorder(EventBus& bus) {
    // Works for every record type, deducing Record from the event passed in. The handler keeps
    // this and its own copy of the name, so the recorder must stay at the same address while its
    // subscriptions live.
    const auto record = [this, &bus]<class Record>(const Event<Record>& event) {
        subscriptions_.emplace_back(bus, event, [this, name = event.name](const Record& payload) {
            Json json = Json::object();
            json["event"] = name;
            // Merges the fields into the object that already holds the name. A field called
            // "event" would overwrite that name, so no overload may use this key.
            json.update(fields_of(payload));
            // Taken only once the JSON is finished, which keeps the conversion outside the lock.
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(json));
        });
    };
    // Only the events listed here are recorded; one that is missing would look to a test as if it
    // had never been published.
    record(skill_gain_event);
    record(combat_event);
    record(loot_group_event);
    record(tier_increase_event);
    record(enhancer_break_event);
    record(player_death_event);
    record(player_revived_event);
    record(global_event);
    record(trade_chat_event);
}

std::vector<Json> ChatEventRecorder::events() const {
    // The copy is made under the lock, so the caller's list does not change when further events
    // arrive.
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Json> ChatEventRecorder::take() {
    std::lock_guard lock(mutex_);
    // Reads and empties the list under one lock, so no event can fall between the two steps. After
    // a call that returned three events, the next returns only those recorded since.
    return std::exchange(events_, {});
}

size_t ChatEventRecorder::count(std::string_view event) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Reading a const object by key requires the key to exist; the constructor's handler sets
    // "event" on each entry.
    for (const Json& json : events_) n += json["event"] == event ? 1 : 0;
    return n;
}

std::map<std::string, std::vector<std::string>> chat_table_rows(SqliteObserver& observer) {
    // The row's own id is used for order but not selected, so results do not depend on where the
    // numbering stands. For items the group's id is replaced by its rank: with stored groups 7 and
    // 9, their items show 1 and 2.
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
        // A table without rows gets no key, so an expected result names only the filled tables and
        // an empty database gives an empty map.
        if (!rows.empty()) tables[table] = std::move(rows);
    }
    return tables;
}

}  // namespace vardant::test
