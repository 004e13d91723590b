/*
 * Reads a gain from a system message with one of two patterns, publishes it and then stores it as
 * a row. A line that fits neither pattern, or whose amount does not parse, leaves no event and no
 * row.
 */
#include "client/chat_parser/handlers/skill_gain.h"

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool SkillGainHandler::can_handle(const ParsedLine& line) const {
    return is_system_message(line) && line.message.starts_with("You have gained ");
}

void SkillGainHandler::handle(const ParsedLine& line) {
    static const Regex experience(SKILL_EXP_PATTERN);
    static const Regex attribute(SKILL_DIRECT_PATTERN);
    RegexMatch match;
    bool is_attribute = false;
    // The attribute pattern gets its turn only after this one fails, so a line that fits both
    // counts as experience.
    if (!experience.search(line.message, match)) {
        if (!attribute.search(line.message, match)) return;
        is_attribute = true;
    }
    // Shared by both patterns: each must keep the amount in group 1 and the name in group 2.
    const auto amount = parse_double(match.group(1));
    if (!amount) return;
    const SkillGainEvent event{line.timestamp, std::string(match.group(2)), *amount, is_attribute};
    publish(skill_gain_event, event);
    store().insert_skill_gain(event);
}

}  // namespace vardant::chat
