/*
 * Three threads start many short-lived threads, daemon and non-daemon, while another thread keeps
 * checking the list of active threads. Names and order are checked during the run, and atomic
 * counters show at the end that every started body ran.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

TEST(ThreadRegistryStress, StartEndListAndWaitFromManyThreads) {
    test::ScopedHome home;
    // Every name that may show up in the list, including the lister's own; any other counts as
    // unexpected.
    const std::set<std::string> names = {"MainThread", "stress-lister", "stress-starter", "stress-short",
                                         "stress-daemon"};
    std::atomic<int> short_finished{0};
    std::atomic<int> daemons_finished{0};
    std::atomic<int> unexpected{0};
    std::atomic<bool> starting{true};

    auto lister = start_thread("stress-lister", [&] {
        while (starting) {
            const auto threads = active_threads();
            const bool sorted = std::is_sorted(threads.begin(), threads.end(),
                                               [](const auto& a, const auto& b) { return a.name < b.name; });
            for (const auto& t : threads) {
                if (!t.alive || !names.count(t.name)) unexpected.fetch_add(1);
            }
            if (!sorted) unexpected.fetch_add(1);
        }
    });
    std::vector<ThreadHandle> starters;
    for (int s = 0; s < 3; ++s) {
        starters.push_back(start_thread("stress-starter", [&] {
            for (int i = 0; i < 60; ++i) {
                // 20 of each starter's 60 threads are daemons, which over three starters makes 60
                // daemons and 120 others.
                const bool daemon = i % 3 == 0;
                auto& counter = daemon ? daemons_finished : short_finished;
                auto handle = start_thread(
                    daemon ? "stress-daemon" : "stress-short",
                    [&counter, &unexpected, daemon] {
                        // A thread must already carry its name when its body begins.
                        if (current_thread_name() != (daemon ? "stress-daemon" : "stress-short")) {
                            unexpected.fetch_add(1);
                        }
                        counter.fetch_add(1);
                    },
                    daemon);
                // Half the handles are joined, the others dropped at once.
                if (i % 2 == 0) handle.join();
            }
        }));
    }
    for (auto& starter : starters) starter.join();
    // Has to come before the wait below: the lister is a non-daemon thread and loops until this is
    // false.
    starting = false;

    // Waits for the lister and every non-daemon thread whose handle was dropped.
    wait_for_non_daemon_threads();
    EXPECT_EQ(short_finished.load(), 120);
    EXPECT_FALSE(lister.alive());
    // The wait above does not cover daemons, so they are awaited here; their bodies use counters
    // that live in this test's frame.
    EXPECT_TRUE(test::wait_until([&] { return daemons_finished.load() == 60; }));
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace vardant
