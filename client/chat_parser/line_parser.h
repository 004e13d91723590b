#pragma once
// Splits one chat-log line into time, channel, sender and message.
#include <cstdint>
#include <optional>
#include <string_view>

#include "client/chat_parser/chat_records.h"

namespace vardant::chat {

class LineParser {
public:
    // Null when the line is no chat line: the caller skips it. Trailing CR and
    // LF characters are ignored. Bytes that are not valid UTF-8 read as U+FFFD,
    // one per maximal invalid subpart.
    std::optional<ParsedLine> parse(std::string_view raw_line, int64_t line_number) const;
};

}  // namespace vardant::chat
