/*
 * Takes a raw line apart in steps that can each reject it: strip the line end, repair the bytes,
 * match the pattern, read the time. Only the message has its character references decoded; channel
 * and sender stay as matched, and raw_line keeps the repaired but undecoded text.
 */
#include "client/chat_parser/line_parser.h"

#include <string>

#include "client/chat_parser/html_unescape.h"
#include "client/core/chat_patterns.h"
#include "client/core/regex.h"
#include "client/core/utf8.h"

namespace vardant::chat {
namespace {

const Regex& line_pattern() {
    static const Regex pattern(LINE_PATTERN);
    return pattern;
}

// "YYYY-MM-DD HH:MM:SS" is the text form with a blank for the "T"; the
// pattern's "\d" also admits other scripts' digits, which the text form does not.
std::optional<ChatTime> chat_time(std::string_view text) {
    // Keeps the copy within the 19-byte buffer. Digits of other scripts take several bytes each in
    // UTF-8, so a time written with them is longer and ends here.
    if (text.size() != 19) return std::nullopt;
    char iso[19];
    text.copy(iso, sizeof iso);
    iso[10] = 'T';
    return ChatTime::parse(std::string_view(iso, sizeof iso));
}

}  // namespace

std::optional<ParsedLine> LineParser::parse(std::string_view raw_line, int64_t line_number) const {
    while (!raw_line.empty() && (raw_line.back() == '\r' || raw_line.back() == '\n')) {
        raw_line.remove_suffix(1);
    }
    if (raw_line.empty()) return std::nullopt;

    // Declared out here because raw_line, and the match groups cut from it, may point into this
    // buffer until the end of the function.
    std::string repaired;
    raw_line = well_formed_utf8(raw_line, repaired);
    RegexMatch match;
    if (!line_pattern().search(raw_line, match)) return std::nullopt;
    const auto timestamp = chat_time(match.group(1));
    if (!timestamp) return std::nullopt;

    ParsedLine line;
    line.timestamp = *timestamp;
    line.channel = match.group(2);
    line.username = match.group(3);
    const std::string_view message = match.group(4);
    if (message.find('&') != std::string_view::npos) {
        line.message = html_unescape(message);
    } else {
        line.message = message;
    }
    line.raw_line = raw_line;
    line.line_number = line_number;
    return line;
}

}  // namespace vardant::chat
