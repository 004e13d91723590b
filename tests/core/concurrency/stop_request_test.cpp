#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "client/core/thread.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;

// Long enough never to run out on a loaded machine: a wait that passes ended early.
constexpr auto kLong = std::chrono::milliseconds(std::chrono::minutes(2));

TEST(StopRequest, ARequestEndsAWaitOnAnotherThreadAndOnlyAFinalOneSurvivesClear) {
    struct Case {
        bool final;
        bool requested_after_clear;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.final);
        StopRequest stop;
        EXPECT_FALSE(stop.wait_for(1ms));
        auto waiting = std::async(std::launch::async, [&] { return stop.wait_for(kLong); });
        stop.request(c.final);
        EXPECT_TRUE(waiting.get());
        EXPECT_TRUE(stop.wait_for(kLong));  // set already: no wait at all

        stop.clear();
        EXPECT_EQ(stop.requested(), c.requested_after_clear);
        EXPECT_EQ(stop.is_final(), c.final);
        // A later plain request does not take the final mark back.
        stop.request();
        stop.clear();
        EXPECT_EQ(stop.requested(), c.final);
    }
}

TEST(StopRequest, AChangeMadeThroughNotifyEndsAWaitThatTestsIt) {
    StopRequest stop;
    bool flushing = false;  // under the request's lock
    auto waiting =
        std::async(std::launch::async, [&] { return stop.wait_for(kLong, [&] { return flushing; }); });
    stop.notify([&] { flushing = true; });
    // Woken, but not for a stop.
    EXPECT_FALSE(waiting.get());

    auto stopped = std::async(std::launch::async, [&] { return stop.wait_for(kLong, [] { return false; }); });
    stop.request();
    EXPECT_TRUE(stopped.get());
}

TEST(WorkerThread, StartsAgainOnlyOnceTheLastThreadEndedAndClearsTheRequestFirst) {
    WorkerThread worker;
    StopRequest stop;
    std::atomic<int> runs{0};
    const auto body = [&] {
        runs.fetch_add(1);
        stop.wait_for(kLong);
    };
    EXPECT_TRUE(worker.join_for(1ms));  // none started

    stop.request();
    ASSERT_TRUE(worker.start("stop-request-test", stop, body));
    ASSERT_TRUE(test::wait_until([&] { return runs.load() == 1; }));
    EXPECT_FALSE(stop.requested());
    EXPECT_FALSE(worker.start("stop-request-test", stop, body));

    stop.request();
    ASSERT_TRUE(worker.join_for(kLong));
    ASSERT_TRUE(worker.start("stop-request-test", stop, body));
    ASSERT_TRUE(test::wait_until([&] { return runs.load() == 2; }));
    stop.request();
    EXPECT_TRUE(worker.join_for(kLong));
}

}  // namespace
}  // namespace vardant
