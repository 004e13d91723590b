#pragma once
// The records of the chat pipeline: one parsed line, the records that the
// handlers publish and store, and the descriptors of the chat log's bus events.
// Receivers treat a record as read-only. Texts are plain text, never markup: a
// decoded "&lt;b&gt;" is the literal "<b>" and must be shown as such.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/chat_time.h"
#include "client/core/constants.h"
#include "client/core/event.h"

namespace vardant::chat {

// Chat message kinds, in their fixed order. Only the twelve combat kinds
// (DAMAGE_DEALT to SELF_HEAL) are produced: the event_type of a CombatEvent.
enum class MessageType {
    SKILL_GAIN,
    DAMAGE_DEALT,
    CRITICAL_HIT,
    TARGET_JAM,
    TARGET_DODGE,
    TARGET_EVADE,
    DAMAGE_RECEIVED,
    DEFLECT,
    PLAYER_EVADE,
    PLAYER_DODGE,
    PLAYER_JAM,
    MOB_MISS,
    SELF_HEAL,
    PLAYER_DEATH,
    PLAYER_REVIVED,
    ENHANCER_BREAK,
    TIER_INCREASE,
    LOOT_ITEM,
    GLOBAL_KILL,
    GLOBAL_TEAM_KILL,
    GLOBAL_DEPOSIT,
    GLOBAL_CRAFT,
    GLOBAL_RARE_ITEM,
    GLOBAL_DISCOVERY,
    GLOBAL_TIER,
    TRADE_CHAT,
    UNKNOWN,
};

inline constexpr std::array<std::string_view, 27> MESSAGE_TYPE_VALUES = {
    "skill_gain",     "damage_dealt",    "critical_hit",     "target_jam",       "target_dodge",
    "target_evade",   "damage_received", "deflect",          "player_evade",     "player_dodge",
    "player_jam",     "mob_miss",        "self_heal",        "player_death",     "player_revived",
    "enhancer_break", "tier_increase",   "loot_item",        "global_kill",      "global_team_kill",
    "global_deposit", "global_craft",    "global_rare_item", "global_discovery", "global_tier",
    "trade_chat",     "unknown",
};

// Kinds of global; the values are stored, uploaded and compared by rules.
enum class GlobalType { KILL, TEAM_KILL, DEPOSIT, CRAFT, RARE_ITEM, DISCOVERY, TIER, EXAMINE, PVP };

inline constexpr std::array<std::string_view, 9> GLOBAL_TYPE_VALUES = {
    "kill", "team_kill", "deposit", "craft", "rare_item", "discovery", "tier", "examine", "pvp",
};

constexpr std::string_view value_of(MessageType type) {
    return MESSAGE_TYPE_VALUES[static_cast<size_t>(type)];
}
constexpr std::string_view value_of(GlobalType type) { return GLOBAL_TYPE_VALUES[static_cast<size_t>(type)]; }

// Nothing for a text that is no member's value.
constexpr std::optional<MessageType> message_type_from(std::string_view value) {
    for (size_t i = 0; i < MESSAGE_TYPE_VALUES.size(); ++i) {
        if (MESSAGE_TYPE_VALUES[i] == value) return static_cast<MessageType>(i);
    }
    return std::nullopt;
}
constexpr std::optional<GlobalType> global_type_from(std::string_view value) {
    for (size_t i = 0; i < GLOBAL_TYPE_VALUES.size(); ++i) {
        if (GLOBAL_TYPE_VALUES[i] == value) return static_cast<GlobalType>(i);
    }
    return std::nullopt;
}

// One chat line before classification.
struct ParsedLine {
    ChatTime timestamp;
    std::string channel;
    std::string username;  // the sender; empty for system messages and globals
    std::string message;   // HTML references decoded
    std::string raw_line;  // without its line end, not decoded
    int64_t line_number = 0;

    friend bool operator==(const ParsedLine&, const ParsedLine&) = default;
};

struct SkillGainEvent {
    ChatTime timestamp;
    std::string skill_name;
    double amount = 0.0;
    bool is_attribute = false;  // the short form that names only an attribute
};

struct CombatEvent {
    ChatTime timestamp;
    MessageType event_type = MessageType::DAMAGE_DEALT;
    std::optional<double> amount;  // null for the kinds without a number
};

struct EnhancerBreakEvent {
    ChatTime timestamp;
    std::string enhancer_name;
    std::string item_name;  // the item the enhancer sat on
    int64_t remaining = 0;
    double shrapnel_ped = 0.0;
};

struct LootItem {
    ChatTime timestamp;
    std::string item_name;
    int64_t quantity = 0;
    double value_ped = 0.0;
};

// The items of one kill or action: all share one time to the second.
struct LootGroup {
    ChatTime timestamp;
    std::vector<LootItem> items;   // in line order
    double total_value_ped = 0.0;  // added in line order
};

struct GlobalEvent {
    ChatTime timestamp;
    GlobalType global_type = GlobalType::KILL;
    std::string player_name;  // or the team's name for a team kill
    std::string target_name;
    double value = 0.0;
    std::string value_unit;  // "PED", "PEC", "TIER" or "kills"
    std::optional<std::string> location;
    bool is_hof = false;
    bool is_ath = false;
};

struct TierIncreaseEvent {
    ChatTime timestamp;
    std::string item_name;
    double tier = 0.0;
};

struct PlayerDeathEvent {
    ChatTime timestamp;
    std::string mob_name;
};

struct PlayerRevivedEvent {
    ChatTime timestamp;
};

struct TradeChatMessage {
    ChatTime timestamp;
    std::string channel;
    std::string username;
    std::string message;
};

// Payload of "catchup_progress", in bytes.
struct CatchupProgress {
    int64_t parsed = 0;  // consumed since the read began; may exceed total while the game writes
    int64_t total = 0;   // pending when the read began
};

// Payload of "parser_error": why the watcher stopped storing the chat log's lines.
struct ParserError {
    std::string reason;
};

// What the handlers publish, one event per record.
inline constexpr Event<SkillGainEvent> skill_gain_event{EVENT_SKILL_GAIN};
inline constexpr Event<CombatEvent> combat_event{EVENT_COMBAT};
inline constexpr Event<LootGroup> loot_group_event{EVENT_LOOT_GROUP};
inline constexpr Event<EnhancerBreakEvent> enhancer_break_event{EVENT_ENHANCER_BREAK};
inline constexpr Event<TierIncreaseEvent> tier_increase_event{EVENT_TIER_INCREASE};
inline constexpr Event<GlobalEvent> global_event{EVENT_GLOBAL};
inline constexpr Event<TradeChatMessage> trade_chat_event{EVENT_TRADE_CHAT};
inline constexpr Event<PlayerDeathEvent> player_death_event{EVENT_PLAYER_DEATH};
inline constexpr Event<PlayerRevivedEvent> player_revived_event{EVENT_PLAYER_REVIVED};

// The chat log watcher's own events.
inline constexpr Event<CatchupProgress> catchup_progress_event{EVENT_CATCHUP_PROGRESS};
inline constexpr Event<void> catchup_complete_event{EVENT_CATCHUP_COMPLETE};
inline constexpr Event<void> reparse_complete_event{EVENT_REPARSE_COMPLETE};
inline constexpr Event<ParserError> parser_error_event{EVENT_PARSER_ERROR};
// Asks the running watcher to empty the chat tables and read the whole log again.
inline constexpr Event<void> reparse_requested_event{EVENT_REPARSE_REQUESTED};

}  // namespace vardant::chat
