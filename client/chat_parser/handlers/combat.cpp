/*
 * Turns the game's combat lines into CombatEvent records. One table ties each kind's literal
 * prefix to its pattern, its message type and whether it carries a number. Both can_handle and
 * handle look the prefix up through kind_of, so a line is accepted and parsed by the same rule,
 * and only the pattern of that one kind is run. A record that parses is published first and stored
 * second.
 */
#include "client/chat_parser/handlers/combat.h"

#include <array>
#include <optional>

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {
namespace {

struct CombatKind {
    std::string_view prefix;  // what can_handle looks for; the pattern's own literal start
    std::string_view pattern;
    MessageType type;
    bool has_amount;
};

// In the order the patterns are tried. Each pattern begins with its prefix
// and no two prefixes overlap, so only the kind whose prefix the message
// starts with can match: testing that one alone answers as trying all in order.
constexpr std::array<CombatKind, 12> kCombatKinds = {{
    {"Critical hit", COMBAT_CRIT_PATTERN, MessageType::CRITICAL_HIT, true},
    {"You inflicted", COMBAT_DAMAGE_DEALT_PATTERN, MessageType::DAMAGE_DEALT, true},
    {"You took", COMBAT_DAMAGE_RECEIVED_PATTERN, MessageType::DAMAGE_RECEIVED, true},
    {"You healed", COMBAT_SELF_HEAL_PATTERN, MessageType::SELF_HEAL, true},
    {"Damage deflected", COMBAT_DEFLECT_PATTERN, MessageType::DEFLECT, false},
    {"You Evaded", COMBAT_PLAYER_EVADE_PATTERN, MessageType::PLAYER_EVADE, false},
    {"You Dodged", COMBAT_PLAYER_DODGE_PATTERN, MessageType::PLAYER_DODGE, false},
    {"You Jammed", COMBAT_PLAYER_JAM_PATTERN, MessageType::PLAYER_JAM, false},
    {"The attack missed", COMBAT_MOB_MISS_PATTERN, MessageType::MOB_MISS, false},
    {"The target Jammed", COMBAT_TARGET_JAM_PATTERN, MessageType::TARGET_JAM, false},
    {"The target Dodged", COMBAT_TARGET_DODGE_PATTERN, MessageType::TARGET_DODGE, false},
    {"The target Evaded", COMBAT_TARGET_EVADE_PATTERN, MessageType::TARGET_EVADE, false},
}};

// Compiles all twelve patterns on the first call and keeps them for the life of the program, so
// later lines pay only for the search. The index is a position in kCombatKinds; a kind added there
// needs an entry here as well.
const Regex& combat_pattern(size_t kind) {
    static const std::array<Regex, 12> patterns{
        Regex(kCombatKinds[0].pattern), Regex(kCombatKinds[1].pattern),  Regex(kCombatKinds[2].pattern),
        Regex(kCombatKinds[3].pattern), Regex(kCombatKinds[4].pattern),  Regex(kCombatKinds[5].pattern),
        Regex(kCombatKinds[6].pattern), Regex(kCombatKinds[7].pattern),  Regex(kCombatKinds[8].pattern),
        Regex(kCombatKinds[9].pattern), Regex(kCombatKinds[10].pattern), Regex(kCombatKinds[11].pattern),
    };
    return patterns[kind];
}

// Returns the table position rather than the type, because the position also selects the compiled
// pattern. Nothing means that the message is no combat line.
std::optional<size_t> kind_of(std::string_view message) {
    for (size_t i = 0; i < kCombatKinds.size(); ++i) {
        if (message.starts_with(kCombatKinds[i].prefix)) return i;
    }
    return std::nullopt;
}

}  // namespace

bool CombatHandler::can_handle(const ParsedLine& line) const {
    return is_system_message(line) && kind_of(line.message).has_value();
}

void CombatHandler::handle(const ParsedLine& line) {
    const auto kind = kind_of(line.message);
    if (!kind) return;
    RegexMatch match;
    // The prefix alone does not prove the line: one that starts like a combat message but fails
    // its full pattern is dropped without an event or a row.
    if (!combat_pattern(*kind).search(line.message, match)) return;
    CombatEvent event{line.timestamp, kCombatKinds[*kind].type, std::nullopt};
    // Group 1 is read only for kinds flagged with a number. A deflect, for example, keeps its
    // amount null, which is distinct from an amount of 0.
    if (kCombatKinds[*kind].has_amount) {
        event.amount = parse_double(match.group(1));
        if (!event.amount) return;
    }
    publish(combat_event, event);
    store().insert_combat_event(event);
}

}  // namespace vardant::chat
