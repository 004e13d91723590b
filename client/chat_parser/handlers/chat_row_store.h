#pragma once
// Where the handlers put their rows. The program stores them in the local
// database (DatabaseRowStore); measurements of the text pipeline use a store
// that discards them. Failures of the store reach the handler's caller.
#include "client/chat_parser/chat_records.h"

namespace vardant::chat {

class ChatRowStore {
public:
    virtual ~ChatRowStore() = default;
    virtual void insert_skill_gain(const SkillGainEvent& event) = 0;
    virtual void insert_combat_event(const CombatEvent& event) = 0;
    virtual void insert_loot_group(const LootGroup& group) = 0;
    virtual void insert_enhancer_break(const EnhancerBreakEvent& event) = 0;
    virtual void insert_tier_increase(const TierIncreaseEvent& event) = 0;
    virtual void insert_global(const GlobalEvent& event) = 0;
    virtual void insert_trade_message(const TradeChatMessage& message) = 0;
};

}  // namespace vardant::chat
