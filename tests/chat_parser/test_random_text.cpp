// Seeded random and mutated texts: the decoders always give well-formed
// UTF-8, and the parser answers a line or null for any bytes, never failing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "client/chat_parser/html_unescape.h"
#include "client/chat_parser/line_parser.h"
#include "client/core/utf8.h"
#include "tests/support/scoped_home.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

// Generates texts from a fixed seed and checks properties that must hold for whatever input comes,
// since there are no expected results to compare with. random_text builds short texts from nothing
// for the decoders, while mutate damages real chat lines slightly so that a good share still gets
// through the parser. Both draw from the same generator, so one more or one fewer draw changes the
// texts that follow in that test.
class RandomText : public ::testing::Test {
protected:
    // Bytes drawn mostly from the characters that steer the decoders.
    std::string random_text(size_t max_length) {
        static constexpr std::string_view kAlphabet = "&#;xXamplt0123456789ABCDEFabcdef []";
        std::string text;
        // The added 1 makes max_length itself possible: for 40 the length runs from 0 to 40, empty
        // text included.
        const size_t length = random_() % (max_length + 1);
        for (size_t i = 0; i < length; ++i) {
            // About one byte in four may have any value, which breaks up UTF-8 sequences; the
            // others come from the alphabet.
            if (random_() % 4 == 0) {
                text.push_back(static_cast<char>(random_() % 256));
            } else {
                text.push_back(kAlphabet[random_() % kAlphabet.size()]);
            }
        }
        return text;
    }

    // `line` with a few bytes replaced, inserted or removed.
    std::string mutate(std::string line) {
        const int edits = 1 + static_cast<int>(random_() % 4);
        // An erase can empty the line, and the remainder by size() below would then divide by
        // zero, so the edits may end early.
        for (int i = 0; i < edits && !line.empty(); ++i) {
            const size_t at = random_() % line.size();
            const auto byte = static_cast<char>(random_() % 256);
            switch (random_() % 3) {
                case 0:
                    line[at] = byte;
                    break;
                case 1:
                    // Inserts in front of an existing byte, so this never adds one behind the
                    // last.
                    line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), byte);
                    break;
                default:
                    line.erase(at, 1);
                    break;
            }
        }
        return line;
    }

    ScopedHome home_;
    // GoogleTest builds a new fixture for each test, so each starts from this seed and gets the
    // same sequence on each run, whichever tests ran before.
    std::mt19937_64 random_{20240501};
};

TEST_F(RandomText, DecodersAlwaysGiveWellFormedText) {
    for (int i = 0; i < 20000; ++i) {
        const std::string bytes = random_text(40);
        const std::string text = decode_utf8_lossy(bytes);
        ASSERT_TRUE(is_valid_utf8(text)) << testing::PrintToString(bytes);
        // Text that was well formed already must come through unchanged, which a decoder replacing
        // too much would fail.
        if (is_valid_utf8(bytes)) {
            ASSERT_EQ(text, bytes);
        }
        // Given the decoded text and not the raw bytes, so ill-formed output here would come from
        // the unescaping itself.
        ASSERT_TRUE(is_valid_utf8(html_unescape(text))) << testing::PrintToString(text);
    }
}

TEST_F(RandomText, TheParserAnswersALineOrNullForAnyBytes) {
    const std::vector<std::string> seeds = {
        "2024-05-01 12:00:00 [System] [] You have gained 0.5 Bravado",
        "2024-05-01 12:00:10 [A&amp;B] [] a &amp; b &#91;x&#93; AT&T",
        "2024-05-01 12:00:06 [Globals] [] Test Player killed a creature (Atrox Old) with a value of 52 PED!",
        "2024-05-01 12:00:07 [#CalyTrade] [Trader1] WTS [Some Item (L)] &#x1F600; 105% pm",
    };
    const LineParser parser;
    int parsed = 0;
    for (int i = 0; i < 20000; ++i) {
        // The seeds take turns, so each of the four is mutated 5000 times.
        const std::string line = mutate(seeds[static_cast<size_t>(i) % seeds.size()]);
        std::optional<ParsedLine> result;
        ASSERT_NO_THROW(result = parser.parse(line, i)) << testing::PrintToString(line);
        // Null is a proper answer for a damaged line; the fields are checked just for lines that
        // parse.
        if (!result) continue;
        ++parsed;
        for (const std::string* field :
             {&result->channel, &result->username, &result->message, &result->raw_line}) {
            ASSERT_TRUE(is_valid_utf8(*field)) << testing::PrintToString(line);
        }
    }
    // Without this the test would also pass if the parser turned down every line. The floor is
    // 1000 of 20000, or one in twenty.
    EXPECT_GT(parsed, 1000);  // the mutations leave many lines whole enough to parse
}

}  // namespace
}  // namespace vardant::test
