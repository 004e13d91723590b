// The tracker's one-shot timer: a tick runs once, off the caller's thread; a
// re-arm replaces the pending tick; a cancelled tick never runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/thread.h"
#include "client/hunt/tick_timer.h"
#include "tests/support/wait.h"

namespace vardant::hunt {
namespace {

using namespace std::chrono_literals;

TEST(TickTimer, RunsOnceOnItsOwnThreadAndCanRearmItself) {
    std::atomic<int> runs{0};
    std::string thread_name;
    {
        ThreadTickTimer timer;
        std::function<void()> tick = [&] {
            if (++runs == 1) thread_name = current_thread_name();
            if (runs < 3) timer.arm(1ms, tick);  // each tick arms the next when it ends
        };
        timer.arm(1ms, tick);
        ASSERT_TRUE(test::wait_until([&] { return runs.load() == 3; }, 10s));
    }
    EXPECT_EQ(thread_name, "hunt-timer");
    EXPECT_EQ(runs.load(), 3);
}

TEST(TickTimer, CancelledAndReplacedTicksNeverRun) {
    std::atomic<int> first{0}, second{0};
    ThreadTickTimer timer;
    timer.arm(1h, [&] { ++first; });
    timer.arm(1ms, [&] { ++second; });  // replaces the first
    ASSERT_TRUE(test::wait_until([&] { return second.load() == 1; }, 10s));
    timer.arm(1h, [&] { ++second; });
    timer.cancel();
    EXPECT_EQ(first.load(), 0);

    ManualTickTimer manual;
    EXPECT_FALSE(manual.fire());
    manual.arm(1s, [&] { ++first; });
    EXPECT_TRUE(manual.armed());
    manual.cancel();
    EXPECT_FALSE(manual.fire());
    manual.arm(1s, [&] { ++first; });
    EXPECT_TRUE(manual.fire());
    EXPECT_FALSE(manual.armed());
    EXPECT_EQ(first.load(), 1);
}

}  // namespace
}  // namespace vardant::hunt
