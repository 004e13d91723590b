// The reporter inside one process: what a report says about the failure, and
// where the first report of a run goes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "client/core/crash_handler.h"
#include "client/core/thread.h"
#include "tests/core/crash/crash_files.h"
#include "tests/support/fake_crash_presenter.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::test_errors {
// Lives outside the unnamed namespace below, which would otherwise become part of the type name
// that the report prints.
struct ScanFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace vardant::test_errors

namespace vardant::crash_handler {
namespace {

using test::FakeCrashPresenter;

// Counts matches that do not overlap. `part` must not be empty, or the search would stay at the
// same place and not end.
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

void fail_and_report(const std::function<void()>& fail, std::optional<std::string> thread_name = {}) {
    try {
        fail();
    } catch (...) {
        // Has to be called inside the handler, as the current exception exists only there. Nothing
        // is reported when `fail` returns normally.
        report_current_exception(std::move(thread_name));
    }
}

void fail_with_boom() {
    fail_and_report([] { throw std::runtime_error("boom"); });
}

// Runs each test in its own working folder with stderr captured, so both places a report can end
// up in are open to checks.
class CrashHandlerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { install(); }

    void SetUp() override {
        previous_folder_ = std::filesystem::current_path();
        std::filesystem::current_path(work_.path());
        // The reporter remembers across tests that a first report was made; without this, later
        // tests would see only stderr output.
        reset_first_report_for_tests();
        testing::internal::CaptureStderr();
    }

    void TearDown() override {
        // Ends the capture even when the test did not ask for the text, since googletest allows
        // only one stderr capture at a time.
        stderr_text();
        std::filesystem::current_path(previous_folder_);
    }

    // A capture can be taken only once, so the first call stores the text and later calls return
    // the same one. Output written after the first call is not in it, so call this when all
    // failures are done.
    const std::string& stderr_text() {
        if (!stderr_taken_) {
            stderr_ = testing::internal::GetCapturedStderr();
            stderr_taken_ = true;
        }
        return stderr_;
    }

    test::ScopedHome home_;
    test::TempDir work_;

private:
    std::filesystem::path previous_folder_;
    std::string stderr_;
    bool stderr_taken_ = false;
};

TEST_F(CrashHandlerTest, TypeIsTheDynamicTypeAndMessageIsSanitised) {
    struct Case {
        std::function<void()> fail;
        std::string type;
        std::string message;
    };
    const std::string home = home_.path().string();
    // The home path is replaced by "...", so "bad " + home + "/x" reads "bad .../x". An int is no
    // std::exception and has no message to show.
    const Case cases[] = {
        {[] { throw std::runtime_error("boom"); }, "std::runtime_error", "boom"},
        // Caught as std::exception, still named by what was thrown.
        {[] { throw test_errors::ScanFailed("scan"); }, "vardant::test_errors::ScanFailed", "scan"},
        {[&] { throw std::invalid_argument("bad " + home + "/x"); }, "std::invalid_argument", "bad .../x"},
        {[] { throw 42; }, "int", ""},
        // Called with no failure in flight.
        {[] {}, "Unknown", ""},
    };
    FakeCrashPresenter presenter;
    presenter.set_gui_thread(true);
    for (const auto& c : cases) {
        // Only a first report reaches the presenter, so each row has to count as a new run.
        reset_first_report_for_tests();
        try {
            c.fail();
            // Reached only when `fail` did not throw, as in the last row; there is no current
            // exception then.
            report_current_exception();
        } catch (...) {
            report_current_exception();
        }
        ASSERT_FALSE(presenter.shown().empty());
        // The line ends on both sides pin whole lines, so an empty message must really be empty
        // and not just a missing match.
        EXPECT_NE(presenter.shown().back().find("\nType:    " + c.type + "\nMessage: " + c.message + "\n\n"),
                  std::string::npos)
            << presenter.shown().back();
    }
}

TEST_F(CrashHandlerTest, FirstReportGoesToStderrAndToAFileInTheWorkingFolder) {
    fail_with_boom();

    const auto files = test::crash_files_in(work_.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(test::is_crash_file_name(files[0].filename().string())) << files[0];
    const std::string report = test::read_file(files[0]);
    EXPECT_TRUE(report.starts_with("Vardant Crash Report\n"));
    // The file holds the report without a final line end; on stderr one is added before the "saved
    // to" line.
    EXPECT_FALSE(report.ends_with("\n"));
    EXPECT_EQ(stderr_text(), report + "\nCrash report saved to: " + files[0].string() + "\n");
}

TEST_F(CrashHandlerTest, LaterReportsGoToStderrOnly) {
    FakeCrashPresenter presenter;
    presenter.set_gui_thread(true);
    fail_with_boom();
    fail_with_boom();
    fail_with_boom();

    // The first report was shown, so no file is written either; the two later ones appear only
    // among the three on stderr.
    EXPECT_EQ(presenter.shown().size(), 1u);
    EXPECT_TRUE(presenter.queued().empty());
    EXPECT_EQ(count_of(stderr_text(), "Vardant Crash Report\n"), 3u);
    EXPECT_TRUE(test::crash_files_in(work_.path()).empty());
}

TEST_F(CrashHandlerTest, PresenterFallsBackToQueueingThenToTheFile) {
    // `shown` and `queued` count attempts, not successes. When the GUI thread cannot show the
    // report, both are 1: showing was tried, failed, and queueing followed. A worker goes straight
    // to queueing. The file is written only when queueing fails too.
    struct Case {
        const char* name;
        bool gui_thread;
        bool show_ok;
        bool queue_ok;
        std::size_t shown;
        std::size_t queued;
        bool file;
    };
    const Case cases[] = {
        {"gui thread shows", true, true, true, 1, 0, false},
        {"gui thread cannot show", true, false, true, 1, 1, false},
        {"worker queues", false, true, true, 0, 1, false},
        {"worker cannot queue", false, true, false, 0, 1, true},
        {"nothing works", true, false, false, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each row, so a file from an earlier row is not counted again.
        test::TempDir folder;
        std::filesystem::current_path(folder.path());
        reset_first_report_for_tests();
        FakeCrashPresenter presenter;
        presenter.set_gui_thread(c.gui_thread);
        presenter.set_show_result(c.show_ok);
        presenter.set_queue_result(c.queue_ok);

        fail_with_boom();

        EXPECT_EQ(presenter.shown().size(), c.shown);
        EXPECT_EQ(presenter.queued().size(), c.queued);
        EXPECT_EQ(test::crash_files_in(folder.path()).size(), c.file ? 1u : 0u);
        // Moves out of the row's folder before its TempDir is destroyed at the end of the loop
        // body.
        std::filesystem::current_path(work_.path());
    }
}

TEST_F(CrashHandlerTest, ExactlyOneOfManySimultaneousFailuresReachesThePresenter) {
    FakeCrashPresenter presenter;
    constexpr int kThreads = 8;
    // Start barrier: each thread takes one off and spins until the count is 0, so all eight fail
    // at nearly the same moment and compete to be first.
    std::atomic<int> waiting{kThreads};
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.push_back(start_thread("failing-" + std::to_string(i), [&] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            fail_with_boom();
        }));
    }
    // The threads use locals of this test by reference, so they must be finished before the counts
    // are read and before the test returns.
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(presenter.queued().size(), 1u);
    // Whole reports, never interleaved line by line.
    EXPECT_EQ(count_of(stderr_text(), "Vardant Crash Report\n"), static_cast<std::size_t>(kThreads));
    EXPECT_EQ(count_of(stderr_text(), "\nRecent Log Messages\n"), static_cast<std::size_t>(kThreads));
    // Spans several lines, so text from another thread between them would break the match and
    // lower the count.
    EXPECT_EQ(count_of(stderr_text(), "Message: boom\n\n\nActive Threads\n"),
              static_cast<std::size_t>(kThreads));
}

TEST_F(CrashHandlerTest, ThreadLineNamesOnlyAFailureOffTheMainThread) {
    FakeCrashPresenter presenter;
    // Prefers a queued report over a shown one, so it fits only the calls made before the worker
    // below queues its own.
    const auto report_of = [&](const std::function<void()>& fail) {
        reset_first_report_for_tests();
        fail();
        return presenter.queued().empty() ? presenter.shown().back() : presenter.queued().back();
    };

    presenter.set_gui_thread(true);
    // The main thread gets no thread line but still appears in the list of active threads.
    const std::string main_report = report_of(fail_with_boom);
    EXPECT_EQ(main_report.find("Thread:"), std::string::npos);
    EXPECT_NE(main_report.find("\n  - MainThread (alive)\n"), std::string::npos);

    // A name handed over by the caller is printed even though the failure happens on the main
    // thread.
    const std::string named_report =
        report_of([] { fail_and_report([] { throw std::runtime_error("boom"); }, "hotkeys"); });
    EXPECT_NE(named_report.find("\nThread:    hotkeys\n"), std::string::npos);

    // From here on the reporter must treat the failing thread as a worker and queue the report
    // instead of showing it.
    presenter.set_gui_thread(false);
    reset_first_report_for_tests();
    std::atomic<bool> release{false};
    ThreadHandle scan = start_thread(
        "ocr-scan",
        [&] {
            fail_with_boom();
            // Keeps the thread alive after its report until the test has seen it queued.
            test::wait_until([&] { return release.load(); });
        },
        true);
    ASSERT_TRUE(test::wait_until([&] { return !presenter.queued().empty(); }));
    release = true;
    scan.join();
    const std::string worker_report = presenter.queued().back();
    EXPECT_NE(worker_report.find("\nPlatform:  "), std::string::npos);
    // The blank line and the heading in the match show that the thread line closes the block at
    // the top.
    EXPECT_NE(worker_report.find("\nThread:    ocr-scan\n\nException\n"), std::string::npos) << worker_report;
    EXPECT_NE(worker_report.find("\n  - MainThread (alive)\n  - ocr-scan (alive, daemon)\n"),
              std::string::npos)
        << worker_report;
}

TEST_F(CrashHandlerTest, UnwritableWorkingFolderLeavesTheReportOnStderr) {
    const auto gone = work_.path() / "gone";
    std::filesystem::create_directory(gone);
    std::filesystem::current_path(gone);
    // On Linux a process may stay in a folder that has been removed, but it cannot create files
    // there, so saving the report must fail.
    std::filesystem::remove(gone);

    fail_with_boom();

    // Returns to an existing folder before the checks; the report must be complete on stderr, with
    // no claim that a file was saved.
    std::filesystem::current_path(work_.path());
    EXPECT_TRUE(stderr_text().starts_with("Vardant Crash Report\n"));
    EXPECT_EQ(stderr_text().find("Crash report saved to:"), std::string::npos);
}

}  // namespace
}  // namespace vardant::crash_handler
