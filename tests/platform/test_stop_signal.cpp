/*
 * Drives the process-wide StopSignal with real SIGTERM and SIGINT and with raise_for_tests(): an
 * arrival raises the count and leaves one wake-up for one wait() to consume. The tests share that
 * object, so they compare counts with a value read beforehand and drain old wake-ups in SetUp.
 * Reaching the threshold of exit_on_arrival() ends the process, so that is tried in a child
 * process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "client/core/thread.h"
#include "client/platform/stop_signal.h"
#include "tests/support/scoped_home.h"

namespace vardant::platform {
namespace {

using std::chrono::milliseconds;

class StopSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Claim what earlier tests left, so each test starts from no pending stop.
        while (signal_.wait(milliseconds(0))) {
        }
    }
    test::ScopedHome home_;
    StopSignal& signal_ = StopSignal::install();
};

TEST_F(StopSignalTest, RealSignalsAreCountedAndEachWakesOneWait) {
    for (int number : {SIGTERM, SIGINT}) {
        const int before = signal_.count();
        ASSERT_EQ(::kill(::getpid(), number), 0);  // the process must survive it
        EXPECT_TRUE(signal_.wait(milliseconds(10000)));
        EXPECT_EQ(signal_.count(), before + 1);
        EXPECT_FALSE(signal_.wait(milliseconds(0)));
    }
}

// The signal may arrive before the new thread reaches wait(). Both orders pass, because an arrival
// stays pending until a wait claims it. join() must come before `stopped` is read, as the bool has
// no lock of its own.
TEST_F(StopSignalTest, SignalWakesAWaitOnAnotherThread) {
    bool stopped = false;
    auto waiter = start_thread("stop-waiter", [&] { stopped = signal_.wait(milliseconds(60000)); });
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    waiter.join();
    EXPECT_TRUE(stopped);
}

TEST_F(StopSignalTest, PipeCanBeWatchedAndIsNotInherited) {
    EXPECT_EQ(&StopSignal::install(), &signal_);
    const int fd = signal_.read_fd();
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    pollfd watched{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&watched, 1, 0), 0);
    // Two arrivals with no wait between them must not merge into one: two waits succeed and the
    // third times out.
    signal_.raise_for_tests();
    signal_.raise_for_tests();
    EXPECT_EQ(::poll(&watched, 1, 0), 1);
    EXPECT_TRUE(signal_.wait(milliseconds(0)));
    EXPECT_TRUE(signal_.wait(milliseconds(0)));
    EXPECT_FALSE(signal_.wait(milliseconds(1)));
}

TEST_F(StopSignalTest, SecondArrivalEndsTheProcessAtOnceWithTheGivenStatus) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool real_signal : {true, false}) {
        SCOPED_TRACE(real_signal ? "real signal" : "test hook");
        // The threshold is an absolute count, so count + 2 spares the first arrival and exits on
        // the second. The `$` in the pattern shows that the second message was never printed.
        EXPECT_EXIT(
            {
                signal_.exit_on_arrival(signal_.count() + 2, 7);
                signal_.raise_for_tests();
                std::fputs("survived the first\n", stderr);
                if (real_signal)
                    ::kill(::getpid(), SIGINT);
                else
                    signal_.raise_for_tests();
                std::fputs("survived the second\n", stderr);
                std::_Exit(0);
            },
            ::testing::ExitedWithCode(7), "survived the first\n$");
    }
}

TEST_F(StopSignalTest, ClearedThresholdLeavesArrivalsCountedOnly) {
    // If this threshold stayed set, the SIGINT below would end the test program with status 1.
    signal_.exit_on_arrival(signal_.count() + 1, 1);
    signal_.clear_exit_on_arrival();
    const int before = signal_.count();
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    EXPECT_TRUE(signal_.wait(milliseconds(10000)));
    signal_.raise_for_tests();
    EXPECT_TRUE(signal_.wait(milliseconds(0)));
    EXPECT_EQ(signal_.count(), before + 2);
}

}  // namespace
}  // namespace vardant::platform
