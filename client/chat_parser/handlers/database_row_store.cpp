/*
 * Maps each handler record to one call on the local database. Times go over as text and enum kinds
 * as their stored string values, while numbers and optional fields pass through unchanged. Nothing
 * is caught here, so an error thrown by the database reaches the handler that asked for the
 * insert.
 */
#include "client/chat_parser/handlers/database_row_store.h"

#include "client/core/database/database.h"

namespace vardant::chat {

void DatabaseRowStore::insert_skill_gain(const SkillGainEvent& event) {
    database_.insert_skill_gain(event.timestamp.text().view(), event.skill_name, event.amount,
                                event.is_attribute);
}

void DatabaseRowStore::insert_combat_event(const CombatEvent& event) {
    database_.insert_combat_event(event.timestamp.text().view(), value_of(event.event_type), event.amount);
}

// The group goes over in a single call with its lines in their original order. The items' own
// timestamps are left out, since they share the group's time, and the total is the one already
// added up in the group, not computed again.
void DatabaseRowStore::insert_loot_group(const LootGroup& group) {
    std::vector<LootLine> lines;
    lines.reserve(group.items.size());
    for (const LootItem& item : group.items)
        lines.push_back(LootLine{item.item_name, item.quantity, item.value_ped});
    database_.store_loot_group(group.timestamp.text().view(), group.total_value_ped, lines);
}

void DatabaseRowStore::insert_enhancer_break(const EnhancerBreakEvent& event) {
    database_.insert_enhancer_break(event.timestamp.text().view(), event.enhancer_name, event.item_name,
                                    event.remaining, event.shrapnel_ped);
}

void DatabaseRowStore::insert_tier_increase(const TierIncreaseEvent& event) {
    database_.insert_tier_increase(event.timestamp.text().view(), event.item_name, event.tier);
}

// The location stays optional on its way to the database, so a global without a place is not
// confused with one whose place is empty text.
void DatabaseRowStore::insert_global(const GlobalEvent& event) {
    database_.insert_global(event.timestamp.text().view(), value_of(event.global_type), event.player_name,
                            event.target_name, event.value, event.value_unit, event.location, event.is_hof,
                            event.is_ath);
}

void DatabaseRowStore::insert_trade_message(const TradeChatMessage& message) {
    database_.insert_trade_message(message.timestamp.text().view(), message.channel, message.username,
                                   message.message);
}

}  // namespace vardant::chat
