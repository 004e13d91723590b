// The chat log's fingerprint: the reference vectors, the "<digest>:<count>"
// form of a short log and how a stored fingerprint is matched at start-up.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/chat_parser/chat_log_fingerprint.h"
#include "tests/support/temp_dir.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

std::string numbered_lines(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\n";
    return text;
}

// A null expected value means that the bytes give no fingerprint at all.
struct FingerprintCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> expected;
};

class ChatLogFingerprint : public ::testing::TestWithParam<FingerprintCase> {};

TEST_P(ChatLogFingerprint, MatchesTheReferenceVectors) {
    TempDir dir;
    write_file(dir / "chat.log", GetParam().bytes);
    EXPECT_EQ(chat_log_fingerprint(dir / "chat.log"), GetParam().expected);
}

// Digest of the lines a, b and c without a count; the cases append ":3" for the full short form.
const std::string kAbc = "880553fca8fcea94e325ee2cfb48e5a985cc797f39a14cc6d3cedecfeb2ae4d2";
// Shared by the logs of 50 and 60 lines, so lines after the fiftieth do not change the value.
const std::string kSixty = "ad6cf5d227978911b79e42afed1646e24d94f4efe8cab4e3925b3ed12de76c33";

// "a\r\nb\rc\n" counts as three lines, because CRLF, a lone CR and LF each end one, and it has the
// digest of the plain LF form. An unfinished last line such as "d" is left out until its line end
// arrives; with no finished line there is no fingerprint.
INSTANTIATE_TEST_SUITE_P(
    Vectors, ChatLogFingerprint,
    ::testing::Values(FingerprintCase{"mixed_line_ends", "a\r\nb\rc\n", kAbc + ":3"},
                      FingerprintCase{"lf", "a\nb\nc\n", kAbc + ":3"},
                      FingerprintCase{"incomplete_last_line", "a\nb\nc\nd", kAbc + ":3"},
                      FingerprintCase{"two_invalid_bytes", "\xff\xfe ok\n",
                                      "a900c61be7bf28ec6226819ac797ff3a81337fd3d6c236d2512405a3d9e8cc6c:1"},
                      FingerprintCase{"cut_sequence", "\xe2\x82 x\n",
                                      "c40d4b7385c0646d770b9a22918c369a4ae69f34d9fecfe909d2cf389d5a24ce:1"},
                      FingerprintCase{"one_empty_line", "\n",
                                      "01ba4719c80b6fe911b091a7c05124b64eeece964e09c058ef8f9805daca546b:1"},
                      FingerprintCase{"empty", "", std::nullopt},
                      FingerprintCase{"no_line_end_yet", "abc", std::nullopt},
                      FingerprintCase{"sixty_lines", numbered_lines(1, 60), kSixty},
                      FingerprintCase{"fifty_lines", numbered_lines(1, 50), kSixty}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChatLogFingerprintFile, IsNullForAMissingFile) {
    TempDir dir;
    EXPECT_EQ(chat_log_fingerprint(dir / "missing.log"), std::nullopt);
}

struct MatchCase {
    const char* name;
    std::string stored;
    std::string log;
    bool matches;
};

class FingerprintMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FingerprintMatch, ComparesTheLinesTheStoredValueCovers) {
    TempDir dir;
    write_file(dir / "chat.log", GetParam().log);
    EXPECT_EQ(fingerprint_matches(GetParam().stored, dir / "chat.log"), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FingerprintMatch,
    ::testing::Values(MatchCase{"same_short_log", kAbc + ":3", "a\nb\nc\n", true},
                      MatchCase{"short_log_grown", kAbc + ":3", "a\r\nb\nc\nd\ne\n", true},
                      MatchCase{"first_line_changed", kAbc + ":3", "x\nb\nc\nd\n", false},
                      MatchCase{"fewer_lines_now", kAbc + ":3", "a\nb\n", false},
                      MatchCase{"plain_form_grown", kSixty, numbered_lines(1, 70), true},
                      MatchCase{"plain_form_other_log", kSixty, numbered_lines(2, 70), false},
                      MatchCase{"count_not_a_number", kAbc + ":x", "a\nb\nc\n", false},
                      MatchCase{"count_beyond_the_short_form", kSixty + ":50", numbered_lines(1, 60), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A value with a count can still change as the log grows, and a null one is yet to be made.
TEST(ChatLogFingerprintForm, OnlyThePlainDigestIsFinal) {
    EXPECT_TRUE(is_final_fingerprint(kSixty));
    EXPECT_FALSE(is_final_fingerprint(kAbc + ":3"));
    EXPECT_FALSE(is_final_fingerprint(std::nullopt));
}

}  // namespace
}  // namespace vardant::test
