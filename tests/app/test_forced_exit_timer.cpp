#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "client/app/forced_exit_timer.h"
#include "client/core/logger.h"

namespace vardant::app {
namespace {

using namespace std::chrono_literals;

TEST(ForcedExitTimerDeathTest, EndsTheProcessWithItsCodeUnlessCancelled) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    log::init();
    EXPECT_EXIT(
        {
            ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the log goes to stdout
            ForcedExitTimer timer(10ms, 3);
            ::pause();
        },
        ::testing::ExitedWithCode(3), "Shutdown timed out, forcing exit");
    EXPECT_EXIT(
        {
            ForcedExitTimer timer(50ms, 3);
            timer.cancel();
            // Outlives the limit many times over; the cancelled timer must stay quiet.
            ForcedExitTimer witness(2000ms, 4);
            ::pause();
        },
        ::testing::ExitedWithCode(4), "");
}

}  // namespace
}  // namespace vardant::app
