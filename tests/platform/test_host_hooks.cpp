// The platform layer's borrowed loggers and thread start: before core installs
// them a thread still starts and an escaping exception does not end the
// process; once logging starts, lines reach core's loggers (escaped like its
// own) and threads are core's, listed for crash reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/host_hooks.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

bool listed(const std::string& name) {
    const auto threads = active_threads();
    return std::any_of(threads.begin(), threads.end(), [&](const ThreadInfo& t) { return t.name == name; });
}

// Runs first in this process: logging is not started yet.
TEST(HostHooks, WithoutCoreAThreadStillStartsAndSwallowsWhatEscapes) {
    ASSERT_FALSE(log::is_initialised());
    std::atomic<bool> ran{false};
    auto thread = platform::start_host_thread("plain-probe", [&] {
        ran = true;
        throw std::runtime_error("escaped");
    });
    ASSERT_TRUE(thread->join_for(10s));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(thread->join_for(0ms)) << "a second join answers at once";
    EXPECT_FALSE(listed("plain-probe"));
}

TEST(HostHooks, OnceLoggingStartsLinesAndThreadsAreCores) {
    log::init(true);
    LogCapture log;
    platform::log_line(platform::LogLevel::debug, "Keychain",
                       "thread\x01"
                       "ended");
    EXPECT_TRUE(log.contains("[Vardant.Keychain] thread\\x01ended"));

    std::promise<void> release;
    auto thread = platform::start_host_thread("host-probe",
                                              [released = release.get_future().share()] { released.wait(); });
    EXPECT_TRUE(wait_until([] { return listed("host-probe"); }));
    EXPECT_FALSE(thread->join_for(0ms));
    release.set_value();
    EXPECT_TRUE(thread->join_for(10s));
    EXPECT_FALSE(listed("host-probe"));
}

}  // namespace
}  // namespace vardant::test
