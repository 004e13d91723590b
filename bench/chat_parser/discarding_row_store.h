#pragma once
// A row store that keeps nothing: measures the text pipeline without the database.
#include "client/chat_parser/handlers/chat_row_store.h"

namespace vardant::bench {

class DiscardingRowStore : public ChatRowStore {
public:
    void insert_skill_gain(const SkillGainEvent&) override {}
    void insert_combat_event(const CombatEvent&) override {}
    void insert_loot_group(const LootGroup&) override {}
    void insert_enhancer_break(const EnhancerBreakEvent&) override {}
    void insert_tier_increase(const TierIncreaseEvent&) override {}
    void insert_global(const GlobalEvent&) override {}
    void insert_trade_message(const TradeChatMessage&) override {}
};

}  // namespace vardant::bench
