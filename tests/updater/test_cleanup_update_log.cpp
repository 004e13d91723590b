// The start-up clean-up after an apply: the script's log joins the program's
// log, and the leftovers of the apply go.
#include <gtest/gtest.h>

#include "client/updater/update_files.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using test::UpdaterTest;

class CleanupTest : public UpdaterTest {
protected:
    // With checks off, start() logs that fact right after the clean-up, so the tests can compare
    // the complete list of log lines.
    CleanupTest() { config_.set_check_for_updates(false); }

    // Both script kinds are created whatever the platform, and the staging folder holds a nested
    // file, so removing it has to be recursive.
    void make_leftovers() {
        std::filesystem::create_directories(app_dir_ / "_update" / "lib");
        test::write_file(app_dir_ / "_update" / "lib" / "a.txt", "staged");
        test::write_file(app_dir_ / "_apply_update.cmd", "@echo off");
        test::write_file(app_dir_ / "_apply_update.sh", "#!/bin/bash");
    }
    // True as soon as one of the three remains, so expecting false demands that all of them are
    // gone.
    bool any_leftover() const {
        return std::filesystem::exists(app_dir_ / "_update") ||
               std::filesystem::exists(app_dir_ / "_apply_update.cmd") ||
               std::filesystem::exists(app_dir_ / "_apply_update.sh");
    }
};

// The absorbed text is trimmed at both ends and CRLF becomes LF. Control bytes are spelled out, so
// byte 0x07 appears as the four characters \x07, and the invalid byte 0xff turns into U+FFFD,
// which is ef bf bd in UTF-8. A log of blanks alone adds no "Previous update log" line but is
// still deleted.
TEST_F(CleanupTest, LogIsAbsorbedAndLeftoversRemovedEvenWithChecksOff) {
    const struct {
        const char* name;
        std::string log_bytes;
        const char* absorbed;  // nullptr: no "Previous update log" line
    } cases[] = {
        {"bash log",
         "[2024-01-01 10:00:00] Update apply script started\n[2024-01-01 10:00:01] Copy complete\n",
         "[Vardant.Updater] Previous update log:\n[2024-01-01 10:00:00] Update apply script started\n"
         "[2024-01-01 10:00:01] Copy complete"},
        {"cmd log with CRLF and blanks",
         "  \r\n[Mon 01/01/2024 10:00:00.00] Update apply script started\r\n"
         "[Mon 01/01/2024 10:00:01.00] ERROR: xcopy failed with errorlevel 4\r\n\r\n",
         "[Vardant.Updater] Previous update log:\n[Mon 01/01/2024 10:00:00.00] Update apply script started\n"
         "[Mon 01/01/2024 10:00:01.00] ERROR: xcopy failed with errorlevel 4"},
        {"controls and broken bytes", "bell\x07 esc\x1b[31m\nbad \xff byte",
         "[Vardant.Updater] Previous update log:\nbell\\x07 esc\\x1b[31m\nbad \xef\xbf\xbd byte"},
        {"blank log", " \n\t\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs fresh leftovers, because the clean-up of the round before removed them.
        make_leftovers();
        test::write_file(app_dir_ / "_update.log", c.log_bytes);
        log_.clear();
        make_checker()->start();

        std::vector<std::string> expected;
        if (c.absorbed != nullptr) expected.push_back(c.absorbed);
        expected.push_back("[Vardant.Updater] Cleaned up _update.log");
        expected.push_back("[Vardant.Updater] Update checks disabled in config");
        // Comparing the whole list also fixes the order: the old log is reported before its file
        // is said to be cleaned up.
        EXPECT_EQ(log_.lines(), expected);
        EXPECT_FALSE(std::filesystem::exists(app_dir_ / "_update.log"));
        EXPECT_FALSE(any_leftover());
    }
}

// The presence of _update.log is what triggers the clean-up. Without it the staging folder and the
// scripts are left alone, and nothing is logged about them.
TEST_F(CleanupTest, WithoutALogAStrayStagingFolderStays) {
    make_leftovers();
    make_checker()->start();
    EXPECT_TRUE(std::filesystem::exists(app_dir_ / "_update" / "lib" / "a.txt"));
    EXPECT_TRUE(std::filesystem::exists(app_dir_ / "_apply_update.sh"));
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"[Vardant.Updater] Update checks disabled in config"}));
}

TEST_F(CleanupTest, UnreadableLogIsReportedAndLeftoversStillGo) {
    make_leftovers();
    // A folder in the log's place makes reading it as a file fail without relying on permissions,
    // which would not stop a test run as root.
    std::filesystem::create_directories(app_dir_ / "_update.log");
    make_checker()->start();
    ASSERT_FALSE(log_.lines().empty());
    // rfind() with position 0 is a prefix test; the error text after the prefix is left open.
    EXPECT_EQ(log_.lines()[0].rfind("[Vardant.Updater] Failed to clean up _update.log: ", 0), 0u)
        << log_.lines()[0];
    EXPECT_FALSE(any_leftover());
}

}  // namespace
}  // namespace vardant
