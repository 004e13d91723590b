/*
 * Parses the line that reports a broken enhancer into one record, then publishes and stores it.
 * Both numbers must convert before anything leaves the handler.
 */
#include "client/chat_parser/handlers/enhancer.h"

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/numbers.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool EnhancerBreakHandler::can_handle(const ParsedLine& line) const {
    return is_system_message(line) && line.message.starts_with("Your enhancer ");
}

void EnhancerBreakHandler::handle(const ParsedLine& line) {
    static const Regex pattern(ENHANCER_BREAK_PATTERN);
    RegexMatch match;
    if (!pattern.search(line.message, match)) return;
    const auto remaining = parse_int(match.group(3));
    const auto shrapnel = parse_double(match.group(4));
    // Tests whether the conversions succeeded, not the values: a remaining count of 0 is valid and
    // is kept. Returning here keeps a half-read record from both the bus and the store.
    if (!remaining || !shrapnel) return;
    const EnhancerBreakEvent event{line.timestamp, std::string(match.group(1)), std::string(match.group(2)),
                                   *remaining, *shrapnel};
    publish(enhancer_break_event, event);
    store().insert_enhancer_break(event);
}

}  // namespace vardant::chat
