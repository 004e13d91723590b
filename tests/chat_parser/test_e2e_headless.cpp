// The real program in headless mode: catch-up, live lines, resume after a
// restart, and a watcher that cannot start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/chat_parser/e2e_folder.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

const char* const kRunning = "[Vardant.App] Running headless... Press Ctrl+C to stop.";
// This line is 60 bytes with its LF and the next is 68, which gives the offsets 60 and 128
// expected below. Changing either text means changing those numbers.
const std::string kFirst = "2024-05-01 12:00:00 [System] [] You have gained 0.5 Bravado\n";
const std::string kSecond = "2024-05-01 12:00:01 [System] [] You inflicted 45.3 points of damage\n";

TEST(ChatHeadlessEndToEnd, StoresLiveLinesResumesAfterARestartAndStopsCleanly) {
    ChatRunFolder folder;
    // Written before the program starts, so this line is read by the catch-up and not as a live
    // one.
    write_file(folder.log(), kFirst);
    {
        ProcessRunner vardant(folder.run({"--headless", "--verbose"}));
        ASSERT_TRUE(vardant.wait_for_stdout("[Vardant.Watcher] Catch-up complete (line 1, offset 60)", 20s))
            << vardant.stdout_text() << vardant.stderr_text();
        // Appended only after the catch-up is complete, so the line must arrive through live
        // watching. The temporary stream closes at the end of the statement, which flushes the
        // line to the file.
        std::ofstream(folder.log(), std::ios::app | std::ios::binary) << kSecond;
        // The stored row is the sign that the live line was handled; stopping earlier could end
        // the program before it reads the line.
        EXPECT_TRUE(wait_until([&] { return folder.observer().count("combat_events") == 1; }, 20s));
        vardant.send_signal(SIGTERM);
        // The exit is awaited before the output is checked, because the last messages appear only
        // during shutdown.
        ASSERT_EQ(vardant.wait_for_exit(kProcessEnd), std::optional<int>(0)) << vardant.stderr_text();

        const std::string log = folder.log().string();
        EXPECT_TRUE(lines_in_order(
            vardant.stdout_text(),
            {"[Vardant.App] Chat watcher started: " + log, kRunning, "[Vardant.App] Shutting down...",
             "[Vardant.Watcher] Stopped", "[Vardant.App] Goodbye"}));
        // Checked apart from the list above, so the test does not fix its place among those
        // messages.
        EXPECT_TRUE(lines_in_order(vardant.stdout_text(), {"[Vardant.App] Hotkey manager started"}));
        // Without reference data beside the binary the screen reader stays off; the chat log is still read.
        EXPECT_THAT(vardant.stdout_text(),
                    ::testing::HasSubstr("[Vardant.App] OCR init failed: No skill data available. "
                                         "API unreachable and no cache at "));
    }
    auto& db = folder.observer();
    EXPECT_THAT(db.rows("SELECT byte_offset, last_line_number FROM parser_state"),
                ::testing::ElementsAre("128|2"));
    EXPECT_THAT(db.rows("SELECT timestamp, skill_name, amount, is_attribute FROM skill_gains"),
                ::testing::ElementsAre("2024-05-01T12:00:00|Bravado|0.5|1"));

    // The log is unchanged since the first run, so this one has to start at the stored position
    // and finish there.
    ProcessRunner again(folder.run({"--headless", "--verbose"}));
    ASSERT_TRUE(again.wait_for_stdout("[Vardant.Watcher] Catch-up complete (line 2, offset 128)", 20s))
        << again.stdout_text();
    again.send_signal(SIGTERM);
    ASSERT_EQ(again.wait_for_exit(kProcessEnd), std::optional<int>(0));
    EXPECT_TRUE(lines_in_order(again.stdout_text(), {"[Vardant.Watcher] Resuming from byte 128, line 2"}));
    // Reading from the start again would make these counts 2.
    EXPECT_EQ(db.count("skill_gains"), 1);
    EXPECT_EQ(db.count("combat_events"), 1);
}

TEST(ChatHeadlessEndToEnd, AWatcherThatCannotStartLeavesTheRestRunning) {
    TempDir elsewhere;
    // The "missing" folder is not created, so the log's parent folder does not exist either.
    ChatRunFolder folder(elsewhere / "missing/chat.log");
    ProcessRunner vardant(folder.run({"--headless"}));
    ASSERT_TRUE(vardant.wait_for_stdout(kRunning, 20s)) << vardant.stdout_text();
    vardant.send_signal(SIGTERM);
    // A failed watcher does not alter the exit status; only the message below tells of it.
    ASSERT_EQ(vardant.wait_for_exit(kProcessEnd), std::optional<int>(0));
    EXPECT_THAT(vardant.stdout_text(), ::testing::HasSubstr("[Vardant.App] Chat watcher failed to start: "));
}

}  // namespace
}  // namespace vardant::test
