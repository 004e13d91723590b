#pragma once
// The chat-line patterns of the constants module, in Perl-style syntax (see
// client/core/regex.h): the game's own texts, copied exactly. "\w" and "\d"
// take Unicode letters and digits; numbers go through parse_double/parse_int
// afterwards, so a digit outside ASCII drops its line.
#include <string_view>

namespace vardant {

// time, channel, sender, message
inline constexpr std::string_view LINE_PATTERN =
    R"re(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) \[([^\]]*)\] \[([^\]]*)\] (.*)$)re";

// Globals, tried in this order: a team kill also fits the kill pattern.
inline constexpr std::string_view GLOBAL_TEAM_KILL_PATTERN =
    R"re(^Team "(.+?)" killed a creature \((.+?)\) with a value of ([\d.]+) PED)re";
inline constexpr std::string_view GLOBAL_RARE_PATTERN =
    R"re(^(.+?) has found a rare item \((.+?)\) with a value of ([\d.]+) (PED|PEC)!)re";
inline constexpr std::string_view GLOBAL_TIER_PATTERN =
    R"re(^(.+?) is the first colonist to reach tier (\d+) for (.+?)!)re";
inline constexpr std::string_view GLOBAL_DISCOVERY_PATTERN =
    R"re(^(.+?) is the first colonist to discover (.+?)!)re";
inline constexpr std::string_view GLOBAL_DEPOSIT_PATTERN =
    R"re(^(.+?) found a deposit \((.+?)\) with a value of ([\d.]+) PED)re";
inline constexpr std::string_view GLOBAL_CRAFT_PATTERN =
    R"re(^(.+?) constructed an item \((.+?)\) worth ([\d.]+) PED!)re";
inline constexpr std::string_view GLOBAL_EXAMINE_PATTERN =
    R"re(^(.+?) examined (.+?) in (.+?) and found something with a value of ([\d.]+) PED)re";
inline constexpr std::string_view GLOBAL_PVP_PATTERN = R"re(^(.+?) defeated (\d+) others)re";
inline constexpr std::string_view GLOBAL_KILL_PATTERN =
    R"re(^(.+?) killed a creature \((.+?)\) with a value of ([\d.]+) PED)re";

// Searched as plain text anywhere in a global's message, letter case as written.
inline constexpr std::string_view GLOBAL_HOF_SUFFIX = "A record has been added to the Hall of Fame";
inline constexpr std::string_view GLOBAL_ATH_KEYWORD = "ALL TIME HIGH";

// Searched anywhere in the channel name, ignoring letter case.
inline constexpr std::string_view TRADE_CHANNEL_PATTERN = "trade|trading";

inline constexpr std::string_view SKILL_EXP_PATTERN =
    R"re(^You have gained ([\d.]+) experience in your (.+) skill$)re";
inline constexpr std::string_view SKILL_DIRECT_PATTERN = R"re(^You have gained ([\d.]+) ([A-Z][\w ]+)$)re";

// Combat, tried in this order.
inline constexpr std::string_view COMBAT_CRIT_PATTERN =
    R"re(^Critical hit - Additional damage! You inflicted ([\d.]+) points of damage$)re";
inline constexpr std::string_view COMBAT_DAMAGE_DEALT_PATTERN =
    R"re(^You inflicted ([\d.]+) points of damage$)re";
inline constexpr std::string_view COMBAT_DAMAGE_RECEIVED_PATTERN =
    R"re(^You took ([\d.]+) points of damage$)re";
inline constexpr std::string_view COMBAT_SELF_HEAL_PATTERN = R"re(^You healed yourself ([\d.]+) points$)re";
inline constexpr std::string_view COMBAT_DEFLECT_PATTERN = R"re(^Damage deflected!$)re";
inline constexpr std::string_view COMBAT_PLAYER_EVADE_PATTERN = R"re(^You Evaded the attack$)re";
inline constexpr std::string_view COMBAT_PLAYER_DODGE_PATTERN = R"re(^You Dodged the attack$)re";
inline constexpr std::string_view COMBAT_PLAYER_JAM_PATTERN = R"re(^You Jammed the attack$)re";
inline constexpr std::string_view COMBAT_MOB_MISS_PATTERN = R"re(^The attack missed you$)re";
inline constexpr std::string_view COMBAT_TARGET_JAM_PATTERN = R"re(^The target Jammed your attack$)re";
inline constexpr std::string_view COMBAT_TARGET_DODGE_PATTERN = R"re(^The target Dodged your attack$)re";
inline constexpr std::string_view COMBAT_TARGET_EVADE_PATTERN = R"re(^The target Evaded your attack$)re";

inline constexpr std::string_view LOOT_PATTERN =
    R"re(^You received (.+?) x \((\d+)\) Value: ([\d.]+) PED$)re";
inline constexpr std::string_view TIER_INCREASE_PATTERN = R"re(^Your (.+?) has reached tier ([\d.]+)$)re";
inline constexpr std::string_view ENHANCER_BREAK_PATTERN =
    R"re(^Your enhancer (.+?) on your (.+?) broke\. You have (\d+) enhancers remaining on the item\. You received ([\d.]+) PED Shrapnel\.\s*$)re";
inline constexpr std::string_view DEATH_PATTERN = R"re(^You were killed by the \w+ (.+)$)re";
inline constexpr std::string_view REVIVAL_PATTERN = R"re(^You have been revived$)re";

}  // namespace vardant
