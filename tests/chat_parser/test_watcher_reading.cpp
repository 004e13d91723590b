// The watcher over real log files and a real database: what each read
// consumes, resuming, truncated and replaced logs, line ends, held lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/core/constants.h"
#include "tests/chat_parser/watcher_harness.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string offset_after(int lines, std::string_view line_end = "\n") {
    return std::to_string(skill_lines(1, lines, line_end).size()) + "|" + std::to_string(lines);
}

TEST(WatcherReading, FirstStartCatchesUpMutedAndALaterStartReadsOnlyTheNewLines) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 3));
    {
        auto watcher = h.make_watcher();
        h.start_and_catch_up(*watcher);
        EXPECT_EQ(h.chat_events.count(EVENT_SKILL_GAIN), 0u);
        EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 3));

        h.append_log(skill_line(4));
        h.modify();
        EXPECT_EQ(h.chat_events.count(EVENT_SKILL_GAIN), 1u);
        watcher->stop();
    }
    EXPECT_EQ(h.position(), offset_after(4));
    EXPECT_THAT(h.watcher_events.names(), ElementsAre(EVENT_CATCHUP_COMPLETE));

    // Appended while no watcher exists, so these two lines can arrive only through the second
    // start's catch-up.
    h.append_log(skill_lines(5, 6));
    auto watcher = h.make_watcher();
    // Checked before start(): the stored position is already taken up when the watcher is made.
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Resuming from byte " +
                                std::to_string(skill_lines(1, 4).size()) + ", line 4"));
    h.start_and_catch_up(*watcher);
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 6));
    EXPECT_EQ(h.position(), offset_after(6));
}

TEST(WatcherReading, APositionStoredForAnotherLogIsIgnored) {
    WatcherHarness h;
    // If this position were used, reading would begin at byte 999, past the end of a two-line log,
    // and the line count would go on from 9.
    h.db.save_parser_state((h.dir / "other.log").string(), 999, 9);
    h.write_log(skill_lines(1, 2));
    h.run_once();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 2));
    EXPECT_EQ(h.position(), offset_after(2));
}

TEST(WatcherReading, ALogCutShorterIsReadAgainFromItsStart) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 60));
    h.run_once();
    // At start: the first 50 lines are the same, the log is shorter than the offset.
    h.write_log(skill_lines(1, 55));
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    EXPECT_EQ(h.logs.count("[Vardant.Watcher] File appears truncated, resetting to beginning"), 1u);
    // Offset and line count both begin anew: the count is 55, not 60 + 55 = 115.
    EXPECT_EQ(h.position(), offset_after(55));

    // While watching.
    h.write_log(skill_lines(100, 101));
    h.modify();
    watcher->stop();
    EXPECT_EQ(h.logs.count("[Vardant.Watcher] File appears truncated, resetting to beginning"), 2u);
    auto rows = h.rows()["skill_gains"];
    // A reset deletes no stored rows: 60 from the first run, 55 read again although they equal
    // earlier ones, and 2 from the last rewrite make 117.
    ASSERT_EQ(rows.size(), 60u + 55u + 2u);
    EXPECT_EQ(std::vector<std::string>(rows.end() - 2, rows.end()), skill_rows(100, 101));
    EXPECT_EQ(h.position(), std::to_string(skill_lines(100, 101).size()) + "|2");
}

TEST(WatcherReading, AReplacedLogIsReadFromItsStartAtTheNextStart) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 5));
    h.run_once();
    // Eight lines replace five, so the log is longer than the stored offset and its size gives no
    // sign of a change. Only a comparison with what was read before can tell.
    h.write_log(skill_lines(11, 18));
    auto watcher = h.make_watcher();
    EXPECT_TRUE(h.logs.contains(
        "[Vardant.Watcher] Chat log file changed (rotated/replaced), resetting to beginning"));
    h.start_and_catch_up(*watcher);
    watcher->stop();
    auto expected = skill_rows(1, 5);
    for (auto& row : skill_rows(11, 18)) expected.push_back(row);
    EXPECT_EQ(h.rows()["skill_gains"], expected);
}

// What a batch parse of `log` stores in a database of its own.
struct Parsed {
    std::vector<std::string> rows;
    std::string position;
};

// Gives the expected outcome for a replacement log: the same bytes read from the start by a
// watcher without any history. The harness ends with the function, so rows and position are handed
// back as copies.
Parsed parse_alone(std::string_view log) {
    WatcherHarness fresh;
    fresh.write_log(log);
    auto watcher = fresh.make_watcher();
    // std::nullopt is success; a failure returns its reason instead, and the rows below would then
    // be no valid expectation.
    EXPECT_EQ(watcher->parse_file(), std::nullopt);
    return Parsed{fresh.rows()["skill_gains"], fresh.position()};
}

// Stored after the followed log's rows, a replacement's rows are the ones its own parse stores.
std::vector<std::string> followed_then(const std::vector<std::string>& followed, const Parsed& replacement) {
    auto rows = followed;
    rows.insert(rows.end(), replacement.rows.begin(), replacement.rows.end());
    return rows;
}

struct ReplacementCase {
    const char* name;
    std::string replacement;
    bool renamed;  // moved over the log (a file of its own), else written over it in place
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const ReplacementCase& c, std::ostream* out) { *out << c.name; }

class WatcherReplacedLog : public ::testing::TestWithParam<ReplacementCase> {};

// One change is reported once the replacement is whole, as when the reads
// come after the writer's.
TEST_P(WatcherReplacedLog, IsReadFromItsStartWhileFollowed) {
    const ReplacementCase& c = GetParam();
    const Parsed parsed = parse_alone(c.replacement);  // before the harness: one at a time
    WatcherHarness h;
    h.write_log(skill_lines(201, 260));
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    if (c.renamed) {
        // Staged in the log's own folder, so the rename stays within one file system and puts a
        // different file under the log's name in a single step.
        const auto staged = h.log_path().parent_path() / "staged.log";
        write_file(staged, c.replacement);
        std::filesystem::rename(staged, h.log_path());
    } else {
        h.write_log(c.replacement);
    }
    h.modify();
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], followed_then(skill_rows(201, 260), parsed));
    // Offset and line restart with the new log: after 60 followed lines and a replacement of 100,
    // the count is 100, not 160.
    EXPECT_EQ(h.position(), parsed.position);
    // Exactly one reset, since a second would store the replacement's rows twice.
    EXPECT_EQ(
        h.logs.count("[Vardant.Watcher] Chat log file changed (rotated/replaced), resetting to beginning"),
        1u);
}

// Lines 201..260 and 301..360 have the same length.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatcherReplacedLog,
    ::testing::Values(ReplacementCase{"renamed_over_bigger", skill_lines(301, 400), true},
                      ReplacementCase{"renamed_over_same_size", skill_lines(301, 360), true},
                      // A rotated log that begins as the old one did: only its identity tells.
                      ReplacementCase{"renamed_over_same_first_lines",
                                      skill_lines(201, 250) + skill_lines(351, 360), true},
                      ReplacementCase{"rewritten_bigger_in_place", skill_lines(301, 400), false},
                      ReplacementCase{"rewritten_same_size_in_place", skill_lines(301, 360), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WatcherReading, AShortLogThatGrewBetweenTwoRunsStoresNoLineTwice) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 10));
    h.run_once();
    EXPECT_THAT(h.stored_fingerprint(), ::testing::EndsWith(":10"));
    h.append_log(skill_lines(11, 60));
    h.run_once();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 60));
    // Grown past the fingerprint's lines, it has its final form.
    EXPECT_EQ(h.stored_fingerprint().size(), 64u);
}

TEST(WatcherReading, APartialLineIsHeldAndJoinedAlsoAcrossAStop) {
    WatcherHarness h;
    const std::string second = skill_line(2);
    const std::string third = skill_line(3);
    h.write_log(skill_line(1) + second.substr(0, 25));
    {
        auto watcher = h.make_watcher();
        h.start_and_catch_up(*watcher);
        EXPECT_EQ(h.position(), offset_after(1));

        h.append_log(second.substr(25) + third.substr(0, 30));
        h.modify();
        EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 2));
        watcher->stop();
    }
    // The held part is not passed: the next run reads the third line whole.
    EXPECT_EQ(h.position(), offset_after(2));
    h.append_log(third.substr(30));
    h.run_once();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 3));
}

TEST(WatcherReading, ACharacterSplitAcrossTwoWritesArrivesIntact) {
    WatcherHarness h;
    const std::string line = "2024-05-01 12:00:00 [System] [] You have gained 0.5 Agilit\xc3\xa9\n";
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    const size_t cut = line.size() - 2;  // between the two bytes of "é"
    // This write ends with the lead byte 0xC3, which is not valid UTF-8 by itself. Decoding each
    // write separately would damage the name; the bytes must be joined first.
    h.append_log(line.substr(0, cut));
    h.modify();
    h.append_log(line.substr(cut));
    h.modify();
    watcher->stop();
    EXPECT_THAT(h.rows()["skill_gains"], ElementsAre("2024-05-01T12:00:00|Agilit\xc3\xa9|0.5|1"));
}

struct LineEndCase {
    const char* name;
    std::vector<std::string> writes;  // each followed by a change event
};

class WatcherLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(WatcherLineEnds, GiveTheSameRowsAndLineNumbers) {
    WatcherHarness h;
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    for (const auto& bytes : GetParam().writes) {
        h.append_log(bytes);
        h.modify();
    }
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 3));
    // Only the line number is compared, because the offset depends on the line ends: CR LF takes
    // one byte more per line than LF. In "lone_cr" the final "x" shows that the third CR stands
    // alone, and being an unfinished line itself it leaves the count at 3.
    EXPECT_THAT(h.position(), ::testing::EndsWith("|3"));
}

// Made without a line end, so that each case can add its own.
const std::string L1 = skill_line(1, "");
const std::string L2 = skill_line(2, "");
const std::string L3 = skill_line(3, "");

// In "crlf_split" every CR is the last byte of its write and its LF opens the next one. Taking the
// two as separate ends would add an empty line after each text line and count 6 instead of 3.
INSTANTIATE_TEST_SUITE_P(Cases, WatcherLineEnds,
                         ::testing::Values(LineEndCase{"lf", {L1 + "\n" + L2 + "\n" + L3 + "\n"}},
                                           LineEndCase{"crlf", {L1 + "\r\n" + L2 + "\r\n" + L3 + "\r\n"}},
                                           // A CR at the end of the data waits for the next byte.
                                           LineEndCase{"lone_cr", {L1 + "\r" + L2 + "\r" + L3 + "\r", "x"}},
                                           LineEndCase{"crlf_split",
                                                       {L1 + "\r", "\n" + L2 + "\r", "\n" + L3 + "\r", "\n"}},
                                           LineEndCase{"mixed", {L1 + "\n" + L2 + "\r\n" + L3 + "\r", "\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WatcherLineEndsMixed, AnEmptyLineBetweenCrAndCrLfCounts) {
    // "L2\r" then "\r\n": L2 ends at the first CR, the CR LF ends an empty line.
    WatcherHarness h;
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    h.append_log(L1 + "\n" + L2 + "\r");
    h.modify();
    h.append_log("\r\n" + L3 + "\n");
    h.modify();
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 3));
    // Four lines for three rows: L1, L2, the empty line and L3. The empty line moves the count on
    // but stores nothing.
    EXPECT_THAT(h.position(), ::testing::EndsWith("|4"));
}

struct ProgressCase {
    int lines;
    size_t events;
};

class WatcherProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(WatcherProgress, IsPublishedEvery200LinesOnlyAboveTheThreshold) {
    WatcherHarness h;
    const std::string log = skill_lines(1, GetParam().lines);
    h.write_log(log);
    h.run_once();
    const auto progress = h.watcher_events.progress();
    ASSERT_EQ(progress.size(), GetParam().events) << log.size() << " bytes";
    for (size_t i = 0; i < progress.size(); ++i) {
        const auto lines = static_cast<int>(200 * (i + 1));
        EXPECT_EQ(progress[i].parsed, static_cast<int64_t>(skill_lines(1, lines).size()));
        EXPECT_EQ(progress[i].total, static_cast<int64_t>(log.size()));
    }
}

// 300 lines are under 20000 bytes, 1000 lines over.
INSTANTIATE_TEST_SUITE_P(Backlogs, WatcherProgress,
                         ::testing::Values(ProgressCase{300, 0}, ProgressCase{1000, 5}));

TEST(WatcherReading, ALineOverOneMebibyteIsSkippedWithALogLineAlsoWhenItArrivesInParts) {
    WatcherHarness h;
    const std::string head = "2024-05-01 12:00:01 [System] [] You have gained ";
    const std::string long_line = head + std::string(2 * 1024 * 1024, '7') + " Bravado";
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    // 1536 KiB of the line arrive without an end, already over the limit. The rest, a little over
    // 512 KiB, is under it, so the reader must remember that it is still inside the long line and
    // not treat the tail as a line of its own.
    h.append_log(skill_line(1) + long_line.substr(0, 1536 * 1024));
    h.modify();
    h.append_log(long_line.substr(1536 * 1024) + "\n" + skill_line(3));
    h.modify();
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], (std::vector<std::string>{skill_rows(1, 1)[0], skill_rows(3, 3)[0]}));
    // The reported size is that of the whole line over both writes, without its line end.
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Line 2 is longer than 1 MiB (" +
                                std::to_string(long_line.size()) + " bytes), skipped"));
    // The skipped line still counts, so the line after it keeps number 3.
    EXPECT_THAT(h.position(), ::testing::EndsWith("|3"));
}

TEST(WatcherReading, TheSystemFolderWatchDeliversAppendedLines) {
    WatcherHarness h;
    h.write_log(skill_line(1));
    auto watcher = h.make_real_watcher();
    h.start_and_catch_up(*watcher);
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Watching " + h.log_path().string()));
    h.append_log(skill_line(2));
    EXPECT_TRUE(wait_until([&] { return h.chat_events.count(EVENT_SKILL_GAIN) == 1; }));
    // A file beside it changes nothing.
    write_file(h.log_path().parent_path() / "other.log", skill_line(3));
    h.append_log(skill_line(4));
    EXPECT_TRUE(wait_until([&] { return h.chat_events.count(EVENT_SKILL_GAIN) == 2; }));
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"],
              (std::vector<std::string>{skill_rows(1, 1)[0], skill_rows(2, 2)[0], skill_rows(4, 4)[0]}));
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Stopped"));
}

TEST(WatcherReading, TheSystemFolderWatchSeesALogRenamedOverTheFollowedOne) {
    const std::string replacement = skill_lines(301, 400);
    // Worked out before the test's own harness exists, because only one may live at a time.
    const auto expected = followed_then(skill_rows(201, 260), parse_alone(replacement));
    WatcherHarness h;
    h.write_log(skill_lines(201, 260));
    auto watcher = h.make_real_watcher();
    h.start_and_catch_up(*watcher);
    const auto staged = h.log_path().parent_path() / "staged.log";
    write_file(staged, replacement);
    std::filesystem::rename(staged, h.log_path());
    // Nothing is written to the log after the rename.
    EXPECT_TRUE(wait_until([&] { return h.rows()["skill_gains"] == expected; }));
    watcher->stop();
    // Compared again after the stop, when a row stored twice after the wait would show; if the
    // wait ran out, this prints the difference.
    EXPECT_EQ(h.rows()["skill_gains"], expected);
}

}  // namespace
}  // namespace vardant::test
