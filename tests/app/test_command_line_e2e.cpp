/*
 * Runs the real program with good, bad and unreadable settings and judges it by its exit status,
 * its output and the files it leaves. Runs that end by themselves go through run_process, which
 * gives the finished result. Runs that stay up use ProcessRunner: wait for the running line, send
 * SIGTERM, then wait for status 0.
 */
#include "tests/app/e2e_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace vardant::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(CommandLineEndToEnd, BadOptionsEndWithUsageAndStatusTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"}, {"--config"}, {"positional"}, {"--verb"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.front());
        // A new folder for each case keeps files left by one run from affecting the next.
        TempDir folder;
        const auto result = run_process(vardant_in(folder, args));
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, StartsWith("usage: vardant"));
    }
}

TEST(CommandLineEndToEnd, HelpShowsTheDescriptionAndEveryHelpText) {
    TempDir folder;
    const auto result = run_process(vardant_in(folder, {"--help"}));
    EXPECT_EQ(result.exit_status, 0);
    for (const char* text : {"Vardant Desktop Client", "Batch parse chat.log and exit", "Run without GUI",
                             "Path to config file", "Enable verbose logging", "Allow multiple instances"}) {
        EXPECT_THAT(result.out, HasSubstr(text));
    }
}

TEST(CommandLineEndToEnd, ConfigWithEqualsSignIsReadAndHeadlessStarts) {
    TempDir folder;
    // An opacity of 1.5 lies outside 0.0 to 1.0 and brings a warning but does not stop the start.
    // The warning is also the proof that x.json was read.
    write_file(folder / "x.json", R"({"overlay_opacity": 1.5})");
    ProcessRunner vardant(vardant_in(folder, {"--config=x.json", "--headless"}));
    // The signal has to wait for this line: sent before the program handles SIGTERM, it would kill
    // the process instead of ending it with status 0.
    ASSERT_TRUE(vardant.wait_for_stdout(RUNNING)) << vardant.stdout_text() << vardant.stderr_text();
    EXPECT_THAT(vardant.stdout_text(), HasSubstr("overlay_opacity must be 0.0-1.0, got 1.5"));
    vardant.send_signal(SIGTERM);
    EXPECT_EQ(vardant.wait_for_exit(), 0);
}

TEST(CommandLineEndToEnd, SettingsThatCannotLoadEndWithStatusOne) {
    // Both texts are valid JSON with a value of the wrong type, so it is loading the settings that
    // fails and not parsing the file.
    for (const char* settings : {R"({"database_path": 5})", R"({"poll_interval_ms": "abc"})"}) {
        SCOPED_TRACE(settings);
        TempDir folder;
        write_file(folder / "c.json", settings);
        const auto result = run_process(vardant_in(folder, {"--headless", "--config", "c.json"}));
        EXPECT_EQ(result.exit_status, 1);
        const std::string prefix = "[Vardant.App] Config load failed: ";
        const auto at = result.out.find(prefix);
        // The cut below starts from this position, so a missing prefix must end the test here.
        ASSERT_NE(at, std::string::npos) << result.out;
        // The failure's type and text also go to stderr.
        const auto text_end = result.out.find('\n', at);
        // Takes what lies between the prefix and the end of its line. The prefix has 34
        // characters, so with at = 100 and the newline at 160 this is 26 characters from 134.
        // Without a newline the count is huge and substr stops at the end of the output.
        const std::string text = result.out.substr(at + prefix.size(), text_end - at - prefix.size());
        EXPECT_THAT(result.err, HasSubstr(text));
        EXPECT_THAT(result.out, ::testing::Not(HasSubstr("Running headless")));
    }
}

TEST(CommandLineEndToEnd, CorruptSettingsAreRestoredFromTheBackupWithItsTimes) {
    namespace fs = std::filesystem;
    TempDir folder;
    // An opened object that never closes cannot be parsed, which is what sends the program to the
    // backup.
    write_file(folder / "c.json", "{");
    write_file(folder / "c.json.bak", R"({"poll_interval_ms": 250})");
    // Moved back 400 days, so a restored file that merely got the time of writing could not match.
    const auto backup_time = fs::last_write_time(folder / "c.json.bak") - std::chrono::hours(24 * 400);
    fs::last_write_time(folder / "c.json.bak", backup_time);

    ProcessRunner vardant(vardant_in(folder, {"--headless", "--config", "c.json"}));
    ASSERT_TRUE(vardant.wait_for_stdout(RUNNING)) << vardant.stdout_text() << vardant.stderr_text();
    vardant.send_signal(SIGTERM);
    EXPECT_EQ(vardant.wait_for_exit(), 0);

    EXPECT_THAT(vardant.stdout_text(), HasSubstr("Failed to read c.json: "));
    EXPECT_THAT(vardant.stdout_text(), HasSubstr("Config corrupted, restoring from backup"));
    EXPECT_EQ(read_file(folder / "c.json"), read_file(folder / "c.json.bak"));
    EXPECT_EQ(fs::last_write_time(folder / "c.json"), fs::last_write_time(folder / "c.json.bak"));
    // The line before would also pass if both files had been given a new time; this one ties them
    // to the time set above.
    EXPECT_EQ(fs::last_write_time(folder / "c.json"), backup_time);
}

}  // namespace
}  // namespace vardant::test
