// The windowed program's first report, on a real X server: a dialog the user
// can find by its title, and no crash file.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/crash/crash_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;

// One window id per line of output, and an empty list when nothing matches. xdotool takes the name
// as a pattern to search for in titles, so "Unexpected Error" also finds a longer title that
// contains it.
std::vector<std::string> windows_named(const test::Xvfb& xvfb, const std::string& name) {
    const auto result = test::run_process(
        {"/usr/bin/env", {"xdotool", "search", "--name", name}, {{"DISPLAY", xvfb.display()}}, {}});
    std::vector<std::string> ids;
    std::size_t start = 0;
    for (auto end = result.out.find('\n'); end != std::string::npos; end = result.out.find('\n', start)) {
        // Skips empty lines. Text after the last line end would not be counted.
        if (end > start) ids.push_back(result.out.substr(start, end - start));
        start = end + 1;
    }
    return ids;
}

TEST(CrashDialogOnX, WorkerFailureOpensOneDialogAndWritesNoFile) {
    const char* probe = std::getenv("VARDANT_CRASH_PROBE");
    ASSERT_NE(probe, nullptr) << "VARDANT_CRASH_PROBE is not set";
    test::TempDir root;
    std::filesystem::create_directories(root / "h");
    std::filesystem::create_directories(root / "w");
    test::Xvfb xvfb;

    test::ProcessRunner gui(
        {probe,
         {"--gui", "--thread", "ocr-scan"},
         {{"HOME", (root / "h").string()}, {"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "xcb"}},
         root / "w"});

    // The report on stderr shows that the failure has happened; the window may come later, so it
    // is polled for separately.
    ASSERT_TRUE(gui.wait_for_stderr("Thread:    ocr-scan", 20s)) << gui.stderr_text();
    std::vector<std::string> windows;
    EXPECT_TRUE(test::wait_until(
        [&] {
            // Keeps the result of the last poll for the count below.
            windows = windows_named(xvfb, "Unexpected Error");
            return !windows.empty();
        },
        20s))
        << gui.stderr_text();
    EXPECT_EQ(windows.size(), 1u);
    EXPECT_TRUE(test::crash_files_in(root / "w").empty());
    EXPECT_EQ(gui.stderr_text().find("Crash report saved to:"), std::string::npos);

    // The open dialog keeps the program's event loop running, so a signal has to end it. How it
    // exits is not checked, only that it does so in time.
    gui.send_signal(SIGTERM);
    EXPECT_TRUE(gui.wait_for_exit(10s).has_value());
}

}  // namespace
}  // namespace vardant
