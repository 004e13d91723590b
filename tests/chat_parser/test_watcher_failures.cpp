// The watcher when things go wrong: a line that cannot be handled, a database
// held by another connection, a commit that SQLite rolls back, a failed start,
// a stop in the middle of a catch-up, and commits made by other threads while
// lines are pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "client/chat_parser/chat_records.h"
#include "client/core/constants.h"
#include "tests/chat_parser/watcher_harness.h"
#include "tests/support/wait.h"

using namespace vardant::chat;

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

std::string rows_and_position(WatcherHarness& h) {
    return std::to_string(h.observer.count("skill_gains")) + " rows at " + h.position();
}

TEST(WatcherFailures, APoisonLineIsLoggedAndSkippedAndTheRestStored) {
    WatcherHarness h;
    h.observer.exec(
        "CREATE TRIGGER poison BEFORE INSERT ON skill_gains WHEN NEW.skill_name = 'Poison' "
        "BEGIN SELECT RAISE(ABORT, 'poisoned row'); END");
    std::string log = skill_lines(1, 499);
    log += "2024-05-01 12:00:00 [System] [] You have gained 0.5 Poison\n";
    log += skill_lines(501, 1000);
    h.write_log(log);
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    watcher->stop();
    EXPECT_TRUE(h.logs.find_containing("[Vardant.Watcher] Error handling line 500: ").has_value());
    auto expected = skill_rows(1, 499);
    for (auto& row : skill_rows(501, 1000)) expected.push_back(row);
    EXPECT_EQ(h.rows()["skill_gains"], expected);
    EXPECT_THAT(h.position(), ::testing::EndsWith("|1000"));
}

TEST(WatcherFailures, ADatabaseHeldByAnotherConnectionEndsTheReadAndTheNextChangeStoresTheLinesOnce) {
    WatcherHarness h(50ms);
    h.write_log(skill_lines(1, 2));
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);

    h.observer.exec("BEGIN IMMEDIATE");
    h.append_log(skill_lines(3, 5));
    h.modify();
    EXPECT_TRUE(h.logs.find_containing("[Vardant.Watcher] Database error at line 3").has_value());
    h.observer.exec("COMMIT");
    EXPECT_EQ(rows_and_position(h), "2 rows at " + std::to_string(skill_lines(1, 2).size()) + "|2");

    h.modify();
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 5));
    EXPECT_THAT(h.position(), ::testing::EndsWith("|5"));
}

// The commit of the line's rows fails and SQLite rolls the transaction back
// (as a full disk may): the watcher reads the lost lines again on the next
// change. Their rows are stored then, once; their events went out the first
// time and do not go out again, while an event that never went out does.
TEST(WatcherFailures, LinesReadAgainAfterARolledBackCommitAreStoredButNotPublishedAgain) {
    struct Case {
        const char* name;
        std::string lines;  // appended after lines 1 and 2
        int failing_line;   // the line whose commit rolls back
        int last_line;
        const char* table;                     // gets exactly one row
        std::map<std::string, size_t> events;  // published in all
    };
    const std::string global =
        "2024-05-01 12:00:06 [Globals] [] Mint killed a creature (Atrox Old) with a value of 52 PED!\n";
    const std::string loot =
        "2024-05-01 12:00:03 [System] [] You received Shrapnel x (10) Value: 0.1 PED\n"
        "2024-05-01 12:00:03 [System] [] You received Vibrant Sweat x (3) Value: 0.03 PED\n";
    const Case cases[] = {
        {"a global", global + skill_line(12 * 3600 + 7), 3, 4, "globals", {{"global", 1}, {"skill_gain", 1}}},
        // The group goes out while line 5 is handled, before line 5's own
        // event, which the failure then stops: that one goes out on the second reading.
        {"a loot group flushed by the next line",
         loot + skill_line(12 * 3600 + 4),
         5,
         5,
         "loot_groups",
         {{"loot_group", 1}, {"skill_gain", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatcherHarness h;
        h.write_log(skill_lines(1, 2));
        auto watcher = h.make_watcher(/*authenticated=*/true);
        h.start_and_catch_up(*watcher);
        h.observer.exec(
            "CREATE TRIGGER disk_full BEFORE UPDATE ON parser_state WHEN NEW.last_line_number = " +
            std::to_string(c.failing_line) + " BEGIN SELECT RAISE(ROLLBACK, 'disk full'); END");
        h.append_log(c.lines);
        h.modify();
        ASSERT_TRUE(h.logs
                        .find_containing("[Vardant.Watcher] Database error at line " +
                                         std::to_string(c.failing_line) + ", reading stops")
                        .has_value());
        EXPECT_THAT(h.position(), ::testing::EndsWith("|2"));

        h.observer.exec("DROP TRIGGER disk_full");
        h.modify();
        watcher->stop();
        EXPECT_EQ(h.observer.count(c.table), 1);
        EXPECT_THAT(h.position(), ::testing::EndsWith("|" + std::to_string(c.last_line)));
        std::map<std::string, size_t> events;
        for (const Json& event : h.chat_events.events()) ++events[event["event"].get<std::string>()];
        EXPECT_EQ(events, c.events);
    }
}

// A schema the watcher cannot write to (a column renamed): every retry meets the same failure.
const char* const kBreakSchema = "ALTER TABLE skill_gains RENAME COLUMN skill_name TO renamed";
const char* const kMendSchema = "ALTER TABLE skill_gains RENAME COLUMN renamed TO skill_name";

TEST(WatcherFailures, ABatchParseThatCannotStoreItsLinesAnswersWhy) {
    WatcherHarness h;
    h.observer.exec(kBreakSchema);
    h.write_log(skill_lines(1, 3));
    auto watcher = h.make_watcher();
    const auto failure = watcher->parse_file();
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, ::testing::StartsWith("Database error at line "));
    EXPECT_THAT(*failure, ::testing::HasSubstr("skill_name"));
}

TEST(WatcherFailures, ReadingThatStopsIsToldOnceUntilLinesAreStoredAgain) {
    WatcherHarness h;
    std::vector<std::string> told;
    std::mutex told_mutex;
    Subscription parser_errors(h.bus, parser_error_event, [&](const ParserError& error) {
        std::lock_guard lock(told_mutex);
        told.push_back(error.reason);
    });
    h.write_log(skill_lines(1, 2));
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);

    h.observer.exec(kBreakSchema);
    h.append_log(skill_line(3));
    h.modify();
    h.append_log(skill_line(4));
    h.modify();
    {
        std::lock_guard lock(told_mutex);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_THAT(told[0], ::testing::StartsWith("Database error at line 3: "));
    }

    h.observer.exec(kMendSchema);
    h.modify();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 4));
    // Stored again: a later stop is told again.
    h.observer.exec(kBreakSchema);
    h.append_log(skill_line(5));
    h.modify();
    watcher->stop();
    std::lock_guard lock(told_mutex);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_THAT(told[1], ::testing::StartsWith("Database error at line 5: "));
}

TEST(WatcherFailures, AFailedStartLeavesNothingThatAnswersARequest) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 2));
    h.watch->fail_open("Cannot watch the folder");
    auto watcher = h.make_watcher();
    EXPECT_THROW(watcher->start(), std::system_error);
    EXPECT_EQ(h.bus.subscriber_count(reparse_requested_event), 0u);
    h.bus.publish(reparse_requested_event);
    watcher->stop();
    watcher.reset();
    EXPECT_FALSE(h.logs.find_containing("Re-parsing").has_value());
    EXPECT_FALSE(h.logs.find_containing("Catching up").has_value());
    EXPECT_EQ(h.observer.count("skill_gains"), 0);
}

TEST(WatcherFailures, AStopWaitsForAStuckFolderWatchOnlyUpToItsLimit) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 2));
    chat::ChatLogWatcherOptions options;
    options.folder_watch = [control = h.watch] {
        return std::make_unique<platform::FakeFolderWatch>(control);
    };
    options.watch_stop_limit = 50ms;
    auto watcher = std::make_unique<chat::ChatLogWatcher>(h.config, h.bus, h.db, false, std::move(options));
    h.start_and_catch_up(*watcher);
    ASSERT_TRUE(wait_until([&] { return h.watch->running(); }));
    h.watch->hold();
    watcher->stop();  // returns although the watch's thread does not end
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Stopped"));
    EXPECT_TRUE(h.watch->running());
    watcher.reset();
    h.watch->release();
    EXPECT_TRUE(wait_until([&] { return h.watch->runs_ended() == 1; }));
    EXPECT_EQ(h.position(), std::to_string(skill_lines(1, 2).size()) + "|2");
}

TEST(WatcherFailures, AStopDuringTheCatchUpKeepsRowsAndPositionInAgreement) {
    WatcherHarness h;
    constexpr int kLines = 40000;
    h.write_log(skill_lines(1, kLines));
    {
        auto watcher = h.make_watcher();
        watcher->start();
        // Rows appear with the first intermediate commit.
        ASSERT_TRUE(wait_until([&] { return h.observer.count("skill_gains") > 0; }, 20s));
        watcher->stop();
    }
    ASSERT_TRUE(h.logs.find_containing("[Vardant.Watcher] Catch-up interrupted at line ").has_value())
        << "the catch-up ended before the stop; make the log longer";
    EXPECT_EQ(h.watcher_events.count(EVENT_CATCHUP_COMPLETE), 0u);
    const auto stored_lines = std::stoll(h.position().substr(h.position().find('|') + 1));
    EXPECT_EQ(h.observer.count("skill_gains"), stored_lines);
    EXPECT_EQ(h.position(), std::to_string(skill_lines(1, static_cast<int>(stored_lines)).size()) + "|" +
                                std::to_string(stored_lines));

    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    watcher->stop();
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, kLines));
}

TEST(WatcherFailures, ACommitOfAnotherThreadCarriesThePositionPastTheLineBeingHandled) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 5));
    auto watcher = h.make_watcher();
    std::vector<std::string> seen;
    int gains = 0;
    Subscription other_thread_commits(h.bus, skill_gain_event, [&](const SkillGainEvent&) {
        // As an upload cycle's delete would, while line 3 is being handled.
        if (++gains != 3) return;
        h.db.clear_pending_ingestion("global");
        seen.push_back(rows_and_position(h));
    });
    EXPECT_EQ(watcher->parse_file(), std::nullopt);
    // Line 3 published its event before storing its row: a crash now would
    // lose that one row, and never store rows 1 and 2 twice.
    EXPECT_THAT(seen, ::testing::ElementsAre("2 rows at " + std::to_string(skill_lines(1, 3).size()) + "|3"));
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, 5));
}

}  // namespace
}  // namespace vardant::test
