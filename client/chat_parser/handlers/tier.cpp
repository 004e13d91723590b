/*
 * Picks tier lines by a plain text test, takes the item and its tier out with the pattern, and
 * publishes the increase before storing it.
 */
#include "client/chat_parser/handlers/tier.h"

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool TierHandler::can_handle(const ParsedLine& line) const {
    // The opening word alone would claim every system message that begins so, and the classifier
    // offers a claimed line to no later handler.
    return is_system_message(line) && line.message.starts_with("Your ") &&
           line.message.find("has reached tier") != std::string::npos;
}

void TierHandler::handle(const ParsedLine& line) {
    static const Regex pattern(TIER_INCREASE_PATTERN);
    RegexMatch match;
    if (!pattern.search(line.message, match)) return;
    const auto tier = parse_double(match.group(2));
    if (!tier) return;
    const TierIncreaseEvent event{line.timestamp, std::string(match.group(1)), *tier};
    publish(tier_increase_event, event);
    store().insert_tier_increase(event);
}

}  // namespace vardant::chat
