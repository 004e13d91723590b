// The log's lines read ahead on a thread of their own are the lines read one
// at a time: the same ends, lengths, parts and end state, whatever the line
// ends, an overlong line or bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "client/chat_parser/chat_log_prefetch.h"
#include "client/chat_parser/line_parser.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

using chat::ChatLogFile;
using chat::ChatLogLine;
using chat::ChatLogLineReader;
using chat::ChatLogLineSource;
using chat::SplitLine;

// Records one pass over a log as comparable text and numbers, then checks passes against each
// other. The plain pass steps a ChatLogLineReader and a LineParser by hand; the other goes through
// a ChatLogLineSource, with and without its read-ahead thread. Both turn each line into a string
// with describe and take the end state once the loop is done, so a difference shows as a differing
// element or number. The last test destroys a source while lines are still unread.
struct Seen {
    std::vector<std::string> lines;  // end, length, overlong and parts of each line
    int64_t seen_end = 0;
    std::optional<int64_t> overlong_scanned_to;
};

std::string describe(int64_t end, int64_t length, bool overlong,
                     const std::optional<chat::ParsedLine>& parsed) {
    // Without a parsed line the text stops before the bracket, so a line that did not parse
    // differs from one that parsed to empty fields.
    std::string text = std::to_string(end) + " " + std::to_string(length) + (overlong ? " overlong" : "");
    if (parsed) {
        text += " [" + std::string(parsed->timestamp.text().view()) + "|" + parsed->channel + "|" +
                parsed->username + "|" + parsed->message + "|" + std::to_string(parsed->line_number) + "]";
    }
    return text;
}

// What the reader and the parser give one line after the other.
Seen read_directly(const ChatLogFile& file, int64_t start, int64_t first_number) {
    Seen seen;
    ChatLogLineReader reader(file, start);
    chat::LineParser parser;
    ChatLogLine line;
    int64_t number = first_number;
    while (reader.next(line)) {
        std::optional<chat::ParsedLine> parsed;
        // An overlong line is not parsed but still uses up a number. From offset 0 with first
        // number 41, the 600 lines before the overlong one get 41 to 640, the overlong line takes
        // 641 and the next chat line is 642.
        if (!line.overlong) parsed = parser.parse(line.bytes, number);
        ++number;
        seen.lines.push_back(describe(line.end, line.length, line.overlong, parsed));
    }
    // Taken after the loop, since the end state is to cover the whole pass and not just the lines
    // handed out so far.
    seen.seen_end = reader.seen_end();
    seen.overlong_scanned_to = reader.overlong_scanned_to();
    return seen;
}

Seen read_from_source(const ChatLogFile& file, int64_t start, int64_t first_number, bool ahead) {
    Seen seen;
    ChatLogLineSource source(file, start, std::nullopt, first_number, ahead);
    const SplitLine* line = nullptr;
    while (source.next(line)) {
        EXPECT_FALSE(line->failure);
        // The line is copied into text before the next call to next(), so nothing here depends on
        // how long the source keeps the object behind the pointer.
        seen.lines.push_back(describe(line->end, line->length, line->overlong, line->parsed));
    }
    seen.seen_end = source.seen_end();
    seen.overlong_scanned_to = source.overlong_scanned_to();
    return seen;
}

std::string chat_lines(int from, int to, const char* end) {
    std::string text;
    for (int i = from; i <= to; ++i) {
        text += "2024-05-01 12:00:0" + std::to_string(i % 10) + " [System] [] You inflicted " +
                std::to_string(i) + ".0 points of damage" + end;
    }
    return text;
}

TEST(ChatLineSource, ReadingAheadGivesTheLinesReadOneAtATime) {
    struct Case {
        const char* name;
        std::string log;
    };
    // Parentheses choose the constructor taking a count and a character. The text has no line end
    // of its own, so a case can put it in the middle of a log or leave it open at the end.
    const std::string overlong(chat::MAX_CHAT_LINE_BYTES + 10, 'x');
    const Case cases[] = {
        // More lines than several batches of the thread hold.
        {"LF", chat_lines(1, 3000, "\n")},
        {"CR LF and lone CR", chat_lines(1, 700, "\r\n") + chat_lines(701, 1400, "\r")},
        {"an overlong line between chat lines",
         chat_lines(1, 600, "\n") + overlong + "\n" + chat_lines(601, 1200, "\n")},
        {"not UTF-8, not chat, blank", chat_lines(1, 5, "\n") + "2024-05-01 12:00:00 [System] [] caf\xe9\n" +
                                           "no chat line\n\n" + chat_lines(6, 900, "\n")},
        {"an incomplete last line", chat_lines(1, 800, "\n") + "2024-05-01 12:00:00 [System] [] You"},
        {"a CR at the end", chat_lines(1, 800, "\n") + "2024-05-01 12:00:00 [System] [] You\r"},
        {"an overlong line at the end", chat_lines(1, 800, "\n") + overlong},
        {"empty", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / "chat.log";
        // The temporary stream is closed at the end of this statement, so the content is on file
        // before open() below. Binary mode keeps "\n" and "\r" exactly as written on every
        // platform, and trunc drops the log of the case before.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.log;
        const auto file = ChatLogFile::open(path);
        ASSERT_TRUE(file.has_value());
        for (const int64_t start : {int64_t{0}, static_cast<int64_t>(chat_lines(1, 1, "\n").size())}) {
            // The empty log is shorter than the second offset and is read from 0 alone.
            if (start > static_cast<int64_t>(c.log.size())) continue;
            const Seen expected = read_directly(*file, start, 41);
            // Both modes are held against the same plain pass, which tells an error of the source
            // itself from one that comes with the thread.
            for (const bool ahead : {false, true}) {
                const Seen seen = read_from_source(*file, start, 41, ahead);
                EXPECT_EQ(seen.lines, expected.lines) << (ahead ? "ahead" : "one at a time");
                EXPECT_EQ(seen.seen_end, expected.seen_end);
                EXPECT_EQ(seen.overlong_scanned_to, expected.overlong_scanned_to);
            }
        }
    }
}

// A stop in the middle of a long read: the thread reading ahead, blocked on
// its full queue, ends with the source.
TEST(ChatLineSource, LeavingEarlyEndsTheThreadReadingAhead) {
    TempDir dir;
    const auto path = dir.path() / "chat.log";
    std::ofstream(path, std::ios::binary) << chat_lines(1, 20000, "\n");
    const auto file = ChatLogFile::open(path);
    for (int taken : {0, 1, 5000}) {
        // The source lives for one pass of the loop, so its destructor runs after 0, 1 or 5000 of
        // the 20000 lines have been taken, and before the next source opens on the same file.
        ChatLogLineSource source(*file, 0, std::nullopt, 1, true);
        const SplitLine* line = nullptr;
        for (int i = 0; i < taken; ++i) {
            // A failed assertion leaves the test, so the pointer is set by the time it is read
            // below.
            ASSERT_TRUE(source.next(line));
        }
        // With nothing taken the pointer is still null. Otherwise numbering from 1 makes the last
        // line's number equal to the count taken, such as 5000 after 5000 calls.
        if (taken > 0) {
            EXPECT_EQ(line->parsed->line_number, taken);
        }
    }
}

}  // namespace
}  // namespace vardant::test
