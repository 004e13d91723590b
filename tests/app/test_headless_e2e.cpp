/*
 * Starts the program headless, ends it with a signal and checks the exit status, the order of the
 * log lines and the files left behind. One test body serves every case: the parameter picks the
 * signal and whether --verbose is given, and the verbose flag decides which lines must appear and
 * which must not.
 */
#include "tests/app/e2e_support.h"
#include "tests/support/output_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>

namespace vardant::test {
namespace {

// Looks at the folder's direct entries only, not inside subfolders.
bool has_crash_file(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("vardant-crash-")) return true;
    }
    return false;
}

struct HeadlessCase {
    const char* name;
    int signal;
    bool verbose;
};

class HeadlessEndToEnd : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(HeadlessEndToEnd, RunsUntilTheSignalAndEndsCleanly) {
    const auto& c = GetParam();
    TempDir folder;
    std::vector<std::string> args = {"--headless", "--config", "c.json"};
    // Goes in at the second place, so that c.json still directly follows --config.
    if (c.verbose) args.insert(args.begin() + 1, "--verbose");
    ProcessRunner vardant(vardant_in(folder, args));
    ASSERT_TRUE(vardant.wait_for_stdout(RUNNING)) << vardant.stdout_text() << vardant.stderr_text();
    vardant.send_signal(c.signal);
    const auto status = vardant.wait_for_exit();
    // The status is optional and dereferenced next, so an empty one must end the test here.
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << vardant.stderr_text();

    const std::string out = vardant.stdout_text();
    // HOME is the fresh folder, which has no chat log in it, so this warning is sure to come.
    const std::string warning = "[Vardant.Config] Warnings: chat_log_path does not exist: " +
                                (folder.path() / "Documents/Entropia Universe/chat.log").string();
    if (c.verbose) {
        EXPECT_TRUE(lines_in_order(out, {warning, "[Vardant.App] Database: data/vardant_client.db", RUNNING,
                                         "[Vardant.App] Shutting down...", "[Vardant.App] Goodbye"}));
    } else {
        EXPECT_TRUE(lines_in_order(out, {warning, RUNNING, "[Vardant.App] Shutting down..."}));
        EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("Database:")));
        EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("Goodbye")));
    }
    // The run was pointed at a settings file that does not exist, and it must not create one.
    EXPECT_FALSE(std::filesystem::exists(folder / "c.json"));
    EXPECT_FALSE(has_crash_file(folder.path()));
}

// The last argument turns each case's name into the end of its test name, so names must be unique
// and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Signals, HeadlessEndToEnd,
                         ::testing::Values(HeadlessCase{"sigterm_verbose", SIGTERM, true},
                                           HeadlessCase{"sigint_verbose", SIGINT, true},
                                           HeadlessCase{"sigterm_quiet", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardant::test
