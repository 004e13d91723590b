// Whole runs of crash_probe: the reports a failing program leaves on stderr
// and in its working folder when no windowed application is registered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/core/crash/crash_files.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

// An unset variable gives an empty path, because building a path from a null pointer is undefined.
// SetUp() then finds that nothing exists at that path and stops the test before its body runs.
std::filesystem::path probe_path() {
    const char* path = std::getenv("VARDANT_CRASH_PROBE");
    return path != nullptr ? std::filesystem::path(path) : std::filesystem::path();
}

// Counts matches that don't overlap, since the search resumes behind the whole match: "aa" is
// found once in "aaa". `part` must not be empty, because an empty match would not move the search
// forward and the loop would not end.
std::size_t count_of(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class CrashProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(probe_path())) << "VARDANT_CRASH_PROBE is not set";
        std::filesystem::create_directories(home());
        std::filesystem::create_directories(work());
    }

    std::filesystem::path home() const { return root_ / "h"; }
    std::filesystem::path work() const { return root_ / "w"; }

    // HOME and the working folder are separate directories under one temporary root. Expected
    // texts can therefore name a known home path, and files left by a run are looked for in
    // work(). The default program is the probe itself; the version test passes a copy.
    test::ProcessResult run(std::vector<std::string> args, std::filesystem::path program = probe_path()) {
        return test::run_process({std::move(program), std::move(args), {{"HOME", home().string()}}, work()});
    }

    // The one crash file of the run; fails the test when there is not exactly one.
    std::string only_crash_file() const {
        // A function that returns a value can't use ASSERT, so the size is checked with EXPECT and
        // then tested again, which keeps files[0] from being read on an empty list.
        const auto files = test::crash_files_in(work());
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        EXPECT_TRUE(test::is_crash_file_name(files[0].filename().string())) << files[0];
        return test::read_file(files[0]);
    }

    test::TempDir root_;
};

TEST_F(CrashProbeTest, ThreadFailureGoesToStderrAndToOneFile) {
    const auto result = run({"--thread", "ocr-scan", "--message", "boom at " + (home() / "x").string()});

    EXPECT_EQ(result.exit_status, 0) << result.err;
    const std::string report = only_crash_file();
    // only_crash_file() returns the content without the path, and the path is needed for the
    // announcement line, so the folder is listed a second time.
    const auto files = test::crash_files_in(work());
    ASSERT_EQ(files.size(), 1u);
    // Equality over the whole of stderr means that extra output from the program fails the test
    // too.
    EXPECT_EQ(result.err, report + "\nCrash report saved to: " + files[0].string() + "\n");
    // The line breaks around a text tie it to a complete line, so "Thread:    ocr-scan" with
    // something appended would not match. The last text has no closing break because the report
    // ends there.
    for (const char* line :
         {"\nThread:    ocr-scan\n", "\nType:    std::runtime_error\n", "\nMessage: boom at .../x\n",
          "\n  - MainThread (alive)\n", "\n  - ocr-scan (alive, daemon)\n",
          "\nRecent Log Messages\n----------------------------------------\n"
          "  (no log messages captured)"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(report.ends_with("  (no log messages captured)"));
}

TEST_F(CrashProbeTest, TwoFailuresGiveTwoReportsAndOneFile) {
    const auto result = run({"--thread", "ocr-scan", "--twice"});

    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(count_of(result.err, "Vardant Crash Report\n"), 2u);
    EXPECT_EQ(count_of(result.err, "Crash report saved to: "), 1u);
    const std::string report = only_crash_file();
    // The file holds the first report, announced right after it.
    EXPECT_TRUE(result.err.starts_with(report + "\nCrash report saved to: ")) << result.err;
}

TEST_F(CrashProbeTest, MainThreadFailuresCarryTheSanitisedLogAndNoThreadLine) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_status;
    };
    const std::string logged = "reading " + (home() / "chat.log").string();
    // A status of 128 + 6 = 134 is the usual form for death by signal 6, SIGABRT, which
    // std::terminate raises through abort. The failure caught by the entry ends in an ordinary
    // exit with 1.
    const Case cases[] = {
        {"caught by the entry", {"--log", logged}, 1},
        {"left to terminate", {"--log", logged, "--uncaught"}, 128 + 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same working folder. A file left by the first would make
        // only_crash_file() count two in the second.
        for (const auto& file : test::crash_files_in(work())) std::filesystem::remove(file);

        const auto result = run(c.args);

        EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
        const std::string report = only_crash_file();
        // A search instead of equality allows other text on stderr before and after the report.
        EXPECT_NE(result.err.find(report + "\nCrash report saved to: "), std::string::npos);
        EXPECT_EQ(report.find("Thread:"), std::string::npos);
        EXPECT_TRUE(report.ends_with("\n  [Vardant.Probe] reading .../chat.log")) << report;
    }
}

TEST_F(CrashProbeTest, VersionLineShowsTheVersionFileBesideTheProgram) {
    struct Case {
        const char* folder;
        std::optional<std::string> version_file;
        std::string line;
    };
    const Case cases[] = {
        {"with", " 1.2.3\n", "\nVersion:   1.2.3\n"},
        {"without", std::nullopt, "\nVersion:   0.0.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const auto folder = root_.path() / c.folder;
        std::filesystem::create_directories(folder);
        const auto program = folder / "crash_probe";
        // The program is copied so that the test controls what lies beside it. A folder per case
        // keeps the VERSION file of "with" out of sight of "without", which must fall back to
        // 0.0.0.
        std::filesystem::copy_file(probe_path(), program);
        // The stored text is " 1.2.3\n" while the expected line is "Version:   1.2.3", so blanks
        // and line breaks around the version have to be trimmed.
        if (c.version_file) test::write_file(folder / "VERSION", *c.version_file);

        const auto result = run({}, program);

        EXPECT_NE(result.err.find(c.line), std::string::npos) << result.err;
    }
}

}  // namespace
}  // namespace vardant
