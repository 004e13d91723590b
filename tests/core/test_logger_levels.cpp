// Logging as a normal run sets it up: records before init are dropped, then
// init(false) shows warnings and errors only, and a later init(true) changes
// nothing; then the log file takes the same lines. In order, because init
// takes effect once per process.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "client/core/logger.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace {

// Counts how often it was formatted.
struct Counted {
    int* formatted;
};

}  // namespace

template <>
struct fmt::formatter<Counted> : fmt::formatter<std::string_view> {
    auto format(const Counted& value, fmt::format_context& context) const -> fmt::format_context::iterator {
        ++*value.formatted;
        return fmt::formatter<std::string_view>::format("counted", context);
    }
};

namespace vardant {
namespace {

TEST(LoggerLevels, QuietRunShowsWarningsAndErrorsOnly) {
    test::ScopedHome home;
    log::Logger& watcher = log::get_logger("Watcher");

    ::testing::internal::CaptureStdout();
    watcher.error("before init");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(log::is_initialised());
    EXPECT_TRUE(log::get_recent_logs().empty());

    log::init(false);
    log::init(true);
    EXPECT_TRUE(log::is_initialised());

    int formatted = 0;
    ::testing::internal::CaptureStdout();
    watcher.info("Stopped");
    watcher.debug("detail {}", Counted{&formatted});
    watcher.warning("Batch parsing: {}", "chat.log");
    watcher.error("failed {}", Counted{&formatted});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[Vardant.Watcher] Batch parsing: chat.log\n[Vardant.Watcher] failed counted\n");
    EXPECT_EQ(formatted, 1);  // the debug call below the level formatted nothing
    EXPECT_EQ(log::get_recent_logs(), (std::vector<std::string>{"[Vardant.Watcher] Batch parsing: chat.log",
                                                                "[Vardant.Watcher] failed counted"}));
}

// After the test above: logging is set up by then.
TEST(LoggerLevels, TheLogFileKeepsWhatTheConsoleShows) {
    test::TempDir dir;
    const auto file = dir.path() / "data" / "vardant.log";
    ::testing::internal::CaptureStdout();
    // A folder where the file would go: a warning, and the console goes on.
    EXPECT_FALSE(log::add_log_file(dir.path()));
    ASSERT_TRUE(log::add_log_file(file));
    log::Logger& auth = log::get_logger("Auth");
    auth.info("Opened browser for login");
    auth.error("No browser could be opened for login");
    auth.warning("bad\nline");
    const std::string console = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("[Vardant.Logger] Cannot write the log file"), std::string::npos) << console;
    EXPECT_EQ(test::read_file(file),
              "[Vardant.Auth] No browser could be opened for login\n[Vardant.Auth] bad\\x0aline\n");
}

}  // namespace
}  // namespace vardant
