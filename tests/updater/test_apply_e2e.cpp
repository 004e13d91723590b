// The real apply on Linux: the host process stages release 1.1.0 from the
// fake service, starts the generated bash script and exits; the script
// replaces the files, removes what the release dropped and restarts the stub
// program. Then the next start absorbs the script's log.
#include <gtest/gtest.h>

#include <signal.h>

#include <regex>

#include "client/updater/update_files.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/support/output_lines.h"
#include "tests/support/process_runner.h"
#include "tests/support/wait.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using test::UpdaterTest;

std::filesystem::path host_binary() {
    const char* path = std::getenv("VARDANT_UPDATER_HOST");
    return path != nullptr ? path : "updater-e2e-host";
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

class ApplyE2eTest : public UpdaterTest {
protected:
    test::ProcessResult run_host(const std::filesystem::path& app_dir, std::vector<std::string> extra = {}) {
        test::ProcessOptions options;
        options.program = host_binary();
        options.args = {"--app-dir", app_dir.string(), "--base", fake_.site_base()};
        options.args.insert(options.args.end(), extra.begin(), extra.end());
        options.env = {{"HOME", home_.path().string()}};
        // Waiting for the exit reaps the host at once: the script's kill -0
        // would still see a zombie and wait for ever.
        return test::run_process(options, std::chrono::seconds(60));
    }

    void expect_applied(const std::filesystem::path& app_dir, long long host_pid) {
        const Json remote = release_manifest();
        for (const auto& [path, entry] : remote["files"].items()) {
            EXPECT_EQ(fake::file_sha256(app_dir / path), entry["sha256"]) << path;
        }
        EXPECT_FALSE(std::filesystem::exists(app_dir / "data" / "old.txt"));
        EXPECT_EQ(updater::load_manifest(app_dir / "manifest.json"), remote);
        for (const char* gone : {"_update", "_apply_update.sh", "_removals.json"}) {
            EXPECT_FALSE(std::filesystem::exists(app_dir / gone)) << gone;
        }
        // The changed stub keeps the mode of the file it replaced.
        EXPECT_EQ(::access((app_dir / "vardant").c_str(), X_OK), 0);

        const std::vector<std::string> steps = {
            "Update apply script started",
            "APP_DIR=" + app_dir.string(),
            "STAGING=" + (app_dir / "_update").string(),
            "EXE=vardant",
            "Waiting for process to close (PID: " + std::to_string(host_pid) + ")...",
            "Process closed",
            "Copying files from staging...",
            "Copy complete",
            "Cleaning up staging directory...",
            "Starting vardant...",
            "Apply script finished",
        };
        const std::regex stamped(R"(\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] (.*))");
        std::vector<std::string> logged;
        for (const auto& line : test::split_lines(test::read_file(app_dir / "_update.log"))) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, stamped)) << line;
            logged.push_back(match[1]);
        }
        EXPECT_EQ(logged, steps);
    }

    // The next start of the program: the log is absorbed, the check finds nothing.
    void expect_next_start(const std::filesystem::path& app_dir) {
        const std::string log_text = trimmed(test::read_file(app_dir / "_update.log"));
        const auto result = run_host(app_dir, {"--startup-only", "--verbose"});
        ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
        const auto absorbed = result.out.find("[Vardant.Updater] Previous update log:\n" + log_text + "\n");
        const auto cleaned = result.out.find("[Vardant.Updater] Cleaned up _update.log\n");
        const auto checked = result.out.find("[Vardant.Updater] Already up to date (v1.1.0)\n");
        EXPECT_NE(absorbed, std::string::npos) << result.out;
        EXPECT_LT(absorbed, cleaned) << result.out;
        EXPECT_LT(cleaned, checked) << result.out;
        EXPECT_NE(checked, std::string::npos) << result.out;
        EXPECT_FALSE(std::filesystem::exists(app_dir / "_update.log"));
    }
};

TEST_F(ApplyE2eTest, ScriptReplacesTheFilesAndRestartsTheProgram) {
    const std::string names[] = {"plain", "app $(touch PWNED) `touch PWNED2` \"q\" & 'x' dir"};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto app_dir = dir_ / "installs" / name;
        test::copy_tree(test::updater_fixtures() / "install-1.0.0", app_dir);

        test::ProcessOptions options;
        options.program = host_binary();
        options.args = {"--app-dir", app_dir.string(), "--base", fake_.site_base()};
        options.env = {{"HOME", home_.path().string()}};
        test::ProcessRunner host(options);
        const long long host_pid = host.pid();
        // Reaped at once: a zombie still answers kill -0, and the script would wait for ever.
        ASSERT_EQ(host.wait_for_exit(test::kProcessEnd), 0) << host.stdout_text() << host.stderr_text();

        ASSERT_TRUE(test::wait_until(
            [&] {
                return std::filesystem::exists(app_dir / "restarted.marker") &&
                       test::read_file(app_dir / "_update.log").find("Apply script finished") !=
                           std::string::npos;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(trimmed(test::read_file(app_dir / "restarted.marker")), "1.1.0");
        expect_applied(app_dir, host_pid);
        expect_next_start(app_dir);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        const auto file_name = entry.path().filename().string();
        EXPECT_TRUE(file_name != "PWNED" && file_name != "PWNED2") << entry.path();
    }
}

}  // namespace
}  // namespace vardant
