/*
 * Runs the scan restart loop on its own thread against a scripted runner and a clock that the
 * tests never move. Each test waits for a number of runs or pauses, compares the captured log,
 * then stops the runner and joins the loop. A run past the script's end blocks until stop, which
 * holds the loop still while the log is checked.
 */
#include "client/app/app.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"
#include "tests/support/scripted_scan_runner.h"
#include "tests/support/wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardant::app {
namespace {

using namespace std::chrono_literals;
using test::ScriptedScanRunner;
using ::testing::ElementsAre;

constexpr const char* ENDED = "[Vardant.App] OCR scan ended, will restart when SKILLS window reopens";

class OcrRestartLoop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }

    // The clock stands still, so every failing run counts as failing at once.
    void run(ScriptedScanRunner& runner, OcrLoopTiming timing = {}) {
        // The runner is captured by reference and must stay alive until the loop has ended. The
        // timing is copied, because the parameter is gone when run returns.
        loop_ = start_thread("ocr-scan",
                             [&runner, timing, this] { run_ocr_restart_loop(runner, timing, clock_); });
    }
    bool ended() { return loop_.join_for(10s); }

    test::LogCapture logs;
    test::FakeClock clock_;
    // Declared last and so destroyed first, before the clock that the loop uses.
    ThreadHandle loop_;
};

TEST_F(OcrRestartLoop, LogsEachOutcomeAndRunsAgain) {
    struct Case {
        ScriptedScanRunner::Step step;
        const char* line;
    };
    const std::vector<Case> cases = {
        {ScriptedScanRunner::found(12, 15), "[Vardant.App] OCR finished: 12/15 skills"},
        {ScriptedScanRunner::not_found(), "[Vardant.App] OCR: skills window not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both cases share one capture, so the first case's lines have to go before the second is
        // compared.
        logs.clear();
        ScriptedScanRunner runner({c.step});
        run(runner);
        // The second run waits past the script's end, as for the Skills window.
        ASSERT_TRUE(test::wait_until([&] { return runner.runs() == 2; }));
        // Only the first run has logged by now; the second is still blocked, so there are exactly
        // two lines.
        EXPECT_THAT(logs.lines(), ElementsAre(c.line, ENDED));
        EXPECT_TRUE(runner.pauses().empty());
        runner.stop();
        ASSERT_TRUE(ended());
        EXPECT_EQ(runner.runs(), 2);
    }
}

TEST_F(OcrRestartLoop, QuickFailurePausesUntilStopAndRunsNoMore) {
    ScriptedScanRunner runner({ScriptedScanRunner::fail("boom")});
    run(runner);
    // Waits for the pause and not for the run, since the pause comes after both log lines.
    ASSERT_TRUE(test::wait_until([&] { return runner.pauses().size() == 1; }));
    EXPECT_THAT(runner.pauses(), ElementsAre(1000ms));
    EXPECT_THAT(logs.lines(), ElementsAre("[Vardant.App] OCR error: boom", ENDED));
    runner.stop();
    ASSERT_TRUE(ended());
    // Stopping during the pause must end the loop without starting a second run.
    EXPECT_EQ(runner.runs(), 1);
}

TEST_F(OcrRestartLoop, FailureAfterTheQuickLimitRunsAgainWithoutPause) {
    ScriptedScanRunner runner({ScriptedScanRunner::fail("boom"), ScriptedScanRunner::fail("again")});
    // With the clock still, each run takes 0 ms, and that is not below a limit of 0 ms. Neither
    // failure counts as quick, so there is no pause.
    run(runner, OcrLoopTiming{.quick_failure = 0ms});
    // The two failures use up the script, and the third run blocks, so the log holds two pairs of
    // lines.
    ASSERT_TRUE(test::wait_until([&] { return runner.runs() == 3; }));
    EXPECT_TRUE(runner.pauses().empty());
    EXPECT_THAT(logs.lines(),
                ElementsAre("[Vardant.App] OCR error: boom", ENDED, "[Vardant.App] OCR error: again", ENDED));
    runner.stop();
    ASSERT_TRUE(ended());
}

TEST_F(OcrRestartLoop, ShutDownDuringARunEndsTheLoopWithoutTheRestartLine) {
    // With an empty script the very first run blocks, so the stop is certain to arrive during a
    // run.
    ScriptedScanRunner runner({});
    run(runner);
    ASSERT_TRUE(test::wait_until([&] { return runner.runs() == 1; }));
    runner.stop();
    ASSERT_TRUE(ended());
    // The stopped run still reports its own outcome; only the line that promises a restart is left
    // out.
    EXPECT_THAT(logs.lines(), ElementsAre("[Vardant.App] OCR: skills window not found"));
}

}  // namespace
}  // namespace vardant::app
