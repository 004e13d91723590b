/*
 * Takes lines by channel name alone, in any letter case, and copies their fields unparsed into the
 * event and the row.
 */
#include "client/chat_parser/handlers/trade_chat.h"

#include "client/chat_parser/handlers/chat_row_store.h"
#include "client/core/chat_patterns.h"
#include "client/core/regex.h"

namespace vardant::chat {

bool TradeChatHandler::can_handle(const ParsedLine& line) const {
    static const Regex pattern(TRADE_CHANNEL_PATTERN, Regex::LetterCase::ignored);
    return pattern.search(line.channel);
}

void TradeChatHandler::handle(const ParsedLine& line) {
    const TradeChatMessage message{line.timestamp, line.channel, line.username, line.message};
    publish(trade_chat_event, message);
    // Read anew for each message, as a sign-in on another thread may flip it; relaxed order is
    // enough for a lone flag.
    if (ingestion_enabled.load(std::memory_order_relaxed)) store().insert_trade_message(message);
}

}  // namespace vardant::chat
