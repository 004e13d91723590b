/*
 * Exercises threads started through start_thread: their names, their place in the list of active
 * threads, joining, failure reports and the wait at process exit. Most tests hold a thread inside
 * its body with a Gate, look at it from outside, then release and join it. Thread bodies capture
 * the test's locals by reference, so a test must see its threads finish before it returns. The
 * list, the failure hook and the crash reporter belong to the whole process and carry over between
 * tests.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client/core/crash_handler.h"
#include "client/core/process_exit.h"
#include "client/core/release_elsewhere.h"
#include "client/core/thread.h"
#include "tests/support/fake_crash_presenter.h"
#include "tests/support/scoped_home.h"
#include "tests/support/wait.h"

namespace vardant {
namespace {

using Listed = std::tuple<std::string, bool, bool>;

// Copies the list into tuples, in the order active_threads gives, so a test can compare names,
// flags and order in one step.
std::vector<Listed> listed() {
    std::vector<Listed> out;
    for (const auto& t : active_threads()) out.emplace_back(t.name, t.alive, t.daemon);
    return out;
}

bool is_listed(const std::string& name) {
    for (const auto& t : active_threads()) {
        if (t.name == name) return true;
    }
    return false;
}

// Keeps a started thread inside its body until the test lets it go.
struct Gate {
    std::atomic<bool> open{false};
    // Blocks only while the value is still false, so a thread that arrives after release passes
    // straight through.
    void wait() { open.wait(false); }
    void release() {
        // The store must come before the notification: a woken waiter checks the value again and
        // would go back to sleep if it were still false.
        open = true;
        open.notify_all();
    }
};

class ThreadTest : public ::testing::Test {
protected:
    // The expected lists include "MainThread", which relies on this registration.
    void SetUp() override { register_main_thread(); }
    test::ScopedHome home_;
};

TEST_F(ThreadTest, RunningThreadsAreNamedAndListedByName) {
    Gate gate;
    std::string seen_name;
    std::string os_name;
    // Starts with the wrong answer, so the later check fails if the body never assigned it.
    bool seen_main = true;
    // Started first but expected last in the list, which shows that the order does not follow
    // start time.
    auto daemon = start_thread(
        "zeta-worker", [&] { gate.wait(); }, true);
    auto worker = start_thread("alpha-worker-with-long-name", [&] {
        seen_name = current_thread_name();
        seen_main = is_main_thread();
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        os_name = buffer;
        gate.wait();
    });
    // Listed from the moment start_thread returns.
    EXPECT_EQ(listed(), (std::vector<Listed>{{"MainThread", true, false},
                                             {"alpha-worker-with-long-name", true, false},
                                             {"zeta-worker", true, true}}));
    gate.release();
    // Joining comes before the checks below because the worker writes those plain strings without
    // a lock; the join makes its writes visible here.
    worker.join();
    daemon.join();
    EXPECT_EQ(seen_name, "alpha-worker-with-long-name");
    EXPECT_EQ(os_name, "alpha-worker-wi");  // the OS keeps 15 bytes
    EXPECT_FALSE(seen_main);
    // A thread has left the list by the time join returns.
    EXPECT_EQ(listed(), (std::vector<Listed>{{"MainThread", true, false}}));
    EXPECT_FALSE(worker.alive());
}

TEST_F(ThreadTest, MainAndForeignThreadsAreTold) {
    EXPECT_TRUE(is_main_thread());
    EXPECT_EQ(current_thread_name(), "MainThread");
    // A non-empty start value separates "no name" from "never ran".
    std::string foreign_name = "unset";
    bool foreign_main = true;
    // A thread not started through start_thread, as a library might make.
    std::thread foreign([&] {
        foreign_name = current_thread_name();
        foreign_main = is_main_thread();
    });
    foreign.join();
    EXPECT_EQ(foreign_name, "");
    EXPECT_FALSE(foreign_main);
}

TEST_F(ThreadTest, JoinForReportsWhetherTheThreadEnded) {
    Gate gate;
    auto worker = start_thread("blocked", [&] { gate.wait(); });
    // A timeout leaves the handle usable: the same worker is joined successfully below.
    EXPECT_FALSE(worker.join_for(std::chrono::milliseconds(1)));
    EXPECT_TRUE(worker.alive());
    gate.release();
    EXPECT_TRUE(worker.join_for(std::chrono::seconds(10)));
    EXPECT_FALSE(worker.alive());
    // Once the thread has ended, even a zero timeout reports success, and joining again is
    // allowed.
    EXPECT_TRUE(worker.join_for(std::chrono::milliseconds(0)));
}

TEST_F(ThreadTest, DroppedHandleLeavesTheThreadRunning) {
    Gate gate;
    std::atomic<bool> done{false};
    // The returned handle is a temporary that dies at the end of this statement. A std::thread
    // dropped while joinable would terminate the process instead.
    start_thread("dropped", [&] {
        gate.wait();
        done = true;
    });
    EXPECT_TRUE(is_listed("dropped"));
    gate.release();
    // With no handle to join, polling the list is how the test learns that the thread is finished
    // with gate and done.
    EXPECT_TRUE(test::wait_until([&] { return done && !is_listed("dropped"); }));
}

// The destructor's thread, written where a test reads it.
struct Noted {
    // A default thread id means "not destroyed yet", as no running thread has that id.
    std::atomic<std::thread::id>* destroyed_on;
    ~Noted() { destroyed_on->store(std::this_thread::get_id()); }
};

TEST_F(ThreadTest, ReleasedElsewhereTheLastHolderIsDestroyedOnAnotherThread) {
    std::atomic<std::thread::id> destroyed_on{};
    auto value = std::make_shared<const Noted>(&destroyed_on);
    auto other = value;
    // Not the last holder: only this share goes, nothing is destroyed.
    release_elsewhere(std::move(other));
    EXPECT_EQ(destroyed_on.load(), std::thread::id());
    EXPECT_EQ(value.use_count(), 1);
    release_elsewhere(std::move(value));
    // Destruction happens at some later moment on the other thread, so the test polls instead of
    // checking at once.
    ASSERT_TRUE(test::wait_until([&] { return destroyed_on.load() != std::thread::id(); }));
    EXPECT_NE(destroyed_on.load(), std::this_thread::get_id());
    // An empty pointer is accepted and has nothing to destroy.
    release_elsewhere(std::shared_ptr<const Noted>());
}

TEST_F(ThreadTest, EscapingExceptionIsReportedAndOnlyThatThreadEnds) {
    struct Case {
        std::function<void()> fail;
        std::string type_line;
    };
    // The second case throws an int, which has no what() and is not a std::exception; its type
    // must still be named.
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); }, "std::runtime_error"},
        {[] { throw 7; }, "int"},
    };
    crash_handler::install();
    for (const auto& c : cases) {
        // Both passes expect a report of their own, so the first-report state is cleared and a new
        // presenter starts with an empty queue.
        crash_handler::reset_first_report_for_tests();
        test::FakeCrashPresenter presenter;
        auto failing = start_thread("ocr-scan", c.fail, true);
        failing.join();
        ASSERT_EQ(presenter.queued().size(), 1u);
        const std::string report = presenter.queued().front();
        EXPECT_NE(report.find("Thread:    ocr-scan"), std::string::npos) << report;
        EXPECT_NE(report.find(c.type_line), std::string::npos) << report;
        // The failing thread appears as alive in its own report, so the report is put together
        // before the thread leaves the list.
        EXPECT_NE(report.find("  - ocr-scan (alive, daemon)"), std::string::npos) << report;
        EXPECT_FALSE(is_listed("ocr-scan"));
    }
    bool ran = false;
    start_thread("after-failure", [&] { ran = true; }).join();
    EXPECT_TRUE(ran);
}

TEST_F(ThreadTest, BeforeTheReporterIsInstalledAFailureIsOneLineOnStderr) {
    // Clears whatever hook an earlier test in this process set, so that the fallback to stderr is
    // what runs.
    set_thread_failure_hook(nullptr);
    test::FakeCrashPresenter presenter;
    testing::internal::CaptureStderr();
    start_thread("early", [] { throw std::runtime_error("too soon"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exception in thread early: too soon\n");
    EXPECT_TRUE(presenter.queued().empty());
    EXPECT_FALSE(is_listed("early"));
}

TEST_F(ThreadTest, WaitForNonDaemonThreadsIgnoresDaemonsAndTheCaller) {
    Gate worker_gate;
    Gate daemon_gate;
    std::atomic<bool> worker_done{false};
    auto worker = start_thread("worker", [&] {
        worker_gate.wait();
        worker_done = true;
    });
    auto daemon = start_thread(
        "daemon", [&] { daemon_gate.wait(); }, true);
    std::atomic<bool> worker_done_when_returned{false};
    // The waiter is a non-daemon thread itself: it must not wait for itself.
    auto waiter = start_thread("waiter", [&] {
        wait_for_non_daemon_threads();
        // Read directly after the wait returns; it is true only if the wait lasted until the
        // worker had set its flag.
        worker_done_when_returned = worker_done.load();
    });
    // Never true while the worker is held; a waiter that does not wait ends at once.
    EXPECT_FALSE(waiter.join_for(std::chrono::milliseconds(20)));
    worker_gate.release();
    waiter.join();
    EXPECT_TRUE(worker_done_when_returned);
    // The daemon is still held by its gate, which proves that the wait did not include it.
    EXPECT_TRUE(daemon.alive());
    daemon_gate.release();
    worker.join();
    daemon.join();
}

TEST(ProcessExitDeathTest, WaitsForNonDaemonThreadsButNotDaemons) {
    // This style runs the binary again for the child process instead of only forking, which
    // matters because a fork copies just the calling thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::ScopedHome home;
    EXPECT_EXIT(
        {
            static std::atomic<bool> go{false};
            start_thread(
                "daemon-forever", [] { std::atomic<bool>(false).wait(false); }, true);
            start_thread("finisher", [] {
                // The flag is static, so this lambda reaches it without a capture and it outlives
                // the block. The message reaches stderr only if exit_process waits for this
                // thread; the daemon never wakes, so waiting for it too would hang the child.
                go.wait(false);
                std::fputs("finisher done\n", stderr);
            });
            go = true;
            go.notify_all();
            exit_process(3);
        },
        ::testing::ExitedWithCode(3), "finisher done");
}

}  // namespace
}  // namespace vardant
