// Re-parses: the chat tables are emptied and the whole log read again, muted,
// leaving exactly one copy of every row, also when asked for during the
// start-up catch-up or while a loot group is pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/core/constants.h"
#include "tests/chat_parser/watcher_harness.h"

namespace vardant::test {
namespace {

using ::testing::ElementsAre;

const std::string kReparseLoot =
    "2024-05-01 23:00:00 [System] [] You received Shrapnel x (100) Value: 0.01 PED\n"
    "2024-05-01 23:00:00 [System] [] You received Animal Oil Residue x (2) Value: 0.02 PED\n";

TEST(WatcherReparse, PublishesReparseCompleteThenCatchupCompleteAndLeavesOneCopyOfEveryRow) {
    WatcherHarness h;
    h.write_log(skill_lines(1, 5));
    auto watcher = h.make_watcher();
    h.start_and_catch_up(*watcher);
    // The loot group of the last second is still pending when the re-parse begins.
    h.append_log(skill_lines(6, 7) + kReparseLoot);
    h.modify();

    h.bus.publish(chat::reparse_requested_event);
    ASSERT_TRUE(h.wait_for_watcher_events(EVENT_CATCHUP_COMPLETE, 2));
    watcher->stop();

    EXPECT_THAT(h.watcher_events.names(),
                ElementsAre(EVENT_CATCHUP_COMPLETE, EVENT_REPARSE_COMPLETE, EVENT_CATCHUP_COMPLETE));
    EXPECT_TRUE(h.logs.contains("[Vardant.Watcher] Re-parse complete (line 9, offset " +
                                std::to_string(skill_lines(1, 7).size() + kReparseLoot.size()) + ")"));
    auto rows = h.rows();
    EXPECT_EQ(rows["skill_gains"], skill_rows(1, 7));
    EXPECT_THAT(rows["loot_groups"], ElementsAre("2024-05-01T23:00:00|0.03"));
    EXPECT_THAT(h.position(), ::testing::EndsWith("|9"));
}

TEST(WatcherReparse, RequestedDuringTheStartCatchUpRunsAfterIt) {
    WatcherHarness h;
    constexpr int kLines = 20000;
    h.write_log(skill_lines(1, kLines));
    auto watcher = h.make_watcher();
    watcher->start();
    h.bus.publish(chat::reparse_requested_event);
    ASSERT_TRUE(h.wait_for_watcher_events(EVENT_CATCHUP_COMPLETE, 2));
    watcher->stop();

    std::vector<std::string> completions;
    for (const auto& name : h.watcher_events.names()) {
        if (name != EVENT_CATCHUP_PROGRESS) completions.push_back(name);
    }
    EXPECT_THAT(completions,
                ElementsAre(EVENT_CATCHUP_COMPLETE, EVENT_REPARSE_COMPLETE, EVENT_CATCHUP_COMPLETE));
    EXPECT_EQ(h.rows()["skill_gains"], skill_rows(1, kLines));
    EXPECT_EQ(h.position(), std::to_string(skill_lines(1, kLines).size()) + "|" + std::to_string(kLines));
}

}  // namespace
}  // namespace vardant::test
