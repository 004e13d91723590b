#pragma once
// The handlers' rows as operations of the local database: chat times as ISO
// text, hunt links left null. Outside text reaches SQL only as bound values.
#include "client/chat_parser/handlers/chat_row_store.h"

namespace vardant {
class Database;
}  // namespace vardant

namespace vardant::chat {

class DatabaseRowStore : public ChatRowStore {
public:
    explicit DatabaseRowStore(Database& database) : database_(database) {}

    void insert_skill_gain(const SkillGainEvent& event) override;
    void insert_combat_event(const CombatEvent& event) override;
    void insert_loot_group(const LootGroup& group) override;
    void insert_enhancer_break(const EnhancerBreakEvent& event) override;
    void insert_tier_increase(const TierIncreaseEvent& event) override;
    void insert_global(const GlobalEvent& event) override;
    void insert_trade_message(const TradeChatMessage& message) override;

private:
    Database& database_;
};

}  // namespace vardant::chat
