// The regular-expression wrapper: the dialect the chat patterns rely on,
// failures as exceptions, long lines, and use from several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "client/core/chat_patterns.h"
#include "client/core/regex.h"
#include "client/core/thread.h"
#include "tests/support/scoped_home.h"

namespace vardant::test {
namespace {

// Compiles the chat patterns and some small ones and checks what a search reports: whether it
// matched, the text of each group and the byte offsets. A compiled Regex stays constant in use and
// can be shared, while each caller brings the RegexMatch that receives the result. Bad patterns
// fail at construction and bad text or offsets at the search, both as std::invalid_argument, while
// a plain miss returns false. replace_all builds on the same matches and passes each one to a
// callback.
class RegexMatching : public ::testing::Test {
protected:
    ScopedHome home_;
};

TEST_F(RegexMatching, GroupsLazinessAndAnchors) {
    const Regex loot(LOOT_PATTERN);
    RegexMatch m;
    ASSERT_TRUE(loot.search("You received Shrapnel x (2) x (3) Value: 0.5 PED", m));
    EXPECT_EQ(m.group(1), "Shrapnel x (2)");  // lazy, yet the whole pattern must fit
    EXPECT_EQ(m.group(2), "3");
    EXPECT_EQ(m.group(0).size(), m.end(0));
    EXPECT_FALSE(loot.search(" You received Shrapnel x (2) Value: 0.5 PED"));  // "^" anchors
    EXPECT_FALSE(loot.search("You received Shrapnel x (2) Value: 0.5 PED and more"));

    const Regex optional_group("^a(b)?(c)");
    ASSERT_TRUE(optional_group.search("ac", m));
    // A group that was skipped also reads as empty text, so took_part() is what tells it from a
    // group that matched nothing.
    EXPECT_FALSE(m.took_part(1));
    EXPECT_EQ(m.group(1), "");
    EXPECT_TRUE(m.took_part(2));
}

TEST_F(RegexMatching, LineAnchorsAndSearchFromAnOffset) {
    const std::string text = "import a\n  import b\nimport c";
    const Regex per_line("^import (\\w)", Regex::LetterCase::sensitive, Regex::Anchors::lines);
    const Regex whole("^import (\\w)");
    RegexMatch m;
    std::vector<std::string> found;
    // Each search starts at the end of the match before. The indented second line is passed over,
    // as "^" is followed by spaces there. The last match ends at 28, the size of the text, so one
    // more search runs at the very end and fails.
    for (size_t at = 0; at <= text.size() && per_line.search(text, at, m); at = m.end(0))
        found.emplace_back(m.group(1));
    EXPECT_EQ(found, (std::vector<std::string>{"a", "c"}));
    // The search that ended the loop failed and left the match untouched, so it still describes
    // the "import" at offset 20.
    EXPECT_EQ(m.start(0), text.rfind("import"));
    EXPECT_FALSE(whole.search(text, 1, m));  // without line anchors "^" is the subject's start only

    // The text before the offset still counts for "\b" and lookbehinds.
    const Regex word("\\bU\\.");
    // The "X" before the offset is a word character, so there is no boundary in front of "U", even
    // though the search starts there.
    EXPECT_FALSE(word.search("XU.f", 1, m));
    ASSERT_TRUE(word.search("U.f U.g", 1, m));
    EXPECT_EQ(m.start(0), 4u);
    EXPECT_FALSE(word.search("U.f", 3, m));  // the end itself is a valid start

    EXPECT_THROW(word.search("U.f", 4, m), std::invalid_argument);
    // The character takes two bytes, so offset 1 is in its middle. Callers that step through a
    // text must move by whole characters.
    EXPECT_THROW(word.search("\xc3\xa9U.", 1, m), std::invalid_argument);  // inside "é"
}

TEST_F(RegexMatching, UnicodeClassesAndLetterCase) {
    const Regex death(DEATH_PATTERN);
    RegexMatch m;
    ASSERT_TRUE(
        death.search("You were killed by the \xD0\xB7\xD0\xBB\xD0\xBE\xD0\xB9 Atrox", m));  // Cyrillic word
    EXPECT_EQ(m.group(1), "Atrox");
    EXPECT_TRUE(Regex(R"(^\d+$)").search("\xD9\xA4\xD9\xA5"));  // Arabic-Indic digits are \d
    const Regex trade(TRADE_CHANNEL_PATTERN, Regex::LetterCase::ignored);
    for (const char* channel : {"#CalyTrade", "TRADING POST", "trade", "xTrAdEx"})
        EXPECT_TRUE(trade.search(channel));
    // The word may stand anywhere in the name but must be complete: "Upgrades" has "grade" without
    // the "t", and "Trad" lacks the "e".
    for (const char* channel : {"Upgrades", "Trad", "Rookie"}) EXPECT_FALSE(trade.search(channel));
    EXPECT_FALSE(Regex(TRADE_CHANNEL_PATTERN).search("TRADE"));
}

TEST_F(RegexMatching, BadPatternsAndBadTextFailClearly) {
    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
    // Ten capture groups are refused when the pattern is built, just like a syntax error.
    EXPECT_THROW(Regex("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)"), std::invalid_argument);
    const Regex line(LINE_PATTERN);
    // Log bytes have to be decoded to well-formed text before they are searched, or a single stray
    // byte ends in an exception.
    EXPECT_THROW(line.search("2024-05-01 12:00:00 [System] [] \xFF"), std::invalid_argument);
}

TEST_F(RegexMatching, ALineOfSeveralMegabytesMatchesWithoutRunningOutOfStack) {
    const Regex line(LINE_PATTERN);
    const std::string message(4 * 1024 * 1024, 'x');
    RegexMatch m;
    ASSERT_TRUE(line.search("2024-05-01 12:00:00 [System] [] " + message, m));
    EXPECT_EQ(m.group(4).size(), message.size());
    // The text looks like a kill up to its last word, where "QED" stands in place of "PED". A
    // failing search over megabytes must also return normally.
    EXPECT_FALSE(Regex(GLOBAL_KILL_PATTERN).search(message + " killed a creature (x) with a value of 1 QED"));
}

TEST_F(RegexMatching, OnePatternServesSeveralThreadsAtOnce) {
    const Regex skill(SKILL_EXP_PATTERN);
    std::atomic<int> wrong{0};
    std::vector<ThreadHandle> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. The pattern and counter are
        // captured by reference and outlive the threads, which are joined below.
        threads.push_back(start_thread("regex-" + std::to_string(t), [&, t] {
            const std::string name = "Skill " + std::to_string(t);
            const std::string text =
                "You have gained 0." + std::to_string(t) + " experience in your " + name + " skill";
            for (int i = 0; i < 2000; ++i) {
                RegexMatch m;
                // Each thread looks for its own number, such as "Skill 2" in thread 2, so a result
                // mixed up between threads is counted as wrong.
                if (!skill.search(text, m) || m.group(2) != name) ++wrong;
            }
        }));
    }
    for (ThreadHandle& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Regex, ReplaceAllRewritesEveryMatchAndStepsOverEmptyOnesByWholeCharacters) {
    const auto marked = [](const RegexMatch& m) { return "<" + std::string(m.group(0)) + ">"; };
    EXPECT_EQ(replace_all("a1b22c", Regex(R"(\d+)"), marked), "a<1>b<22>c");
    // "y*" matches nothing at offset 0, before "x" at 2 and at the end. After an empty match the
    // next search must skip both bytes of the first character, as offset 1 would be refused.
    EXPECT_EQ(replace_all("\u00e4x", Regex("y*"), marked), "<>\u00e4<>x<>");
    // Even an empty text has one place where an empty match fits.
    EXPECT_EQ(replace_all("", Regex("y*"), marked), "<>");
    EXPECT_EQ(replace_all("none", Regex("z"), marked), "none");
}

}  // namespace
}  // namespace vardant::test
