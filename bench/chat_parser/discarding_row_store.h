#pragma once
// A row store that keeps nothing: measures the text pipeline without the database.
#include "client/chat_parser/handlers/chat_row_store.h"

namespace vardant::bench {

class DiscardingRowStore : public chat::ChatRowStore {
public:
    void insert_skill_gain(const chat::SkillGainEvent&) override {}
    void insert_combat_event(const chat::CombatEvent&) override {}
    void insert_loot_group(const chat::LootGroup&) override {}
    void insert_enhancer_break(const chat::EnhancerBreakEvent&) override {}
    void insert_tier_increase(const chat::TierIncreaseEvent&) override {}
    void insert_global(const chat::GlobalEvent&) override {}
    void insert_trade_message(const chat::TradeChatMessage&) override {}
};

}  // namespace vardant::bench
