// The apply handler with the recording spawner: what it writes and starts,
// and when it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "client/core/constants.h"
#include "client/platform/process_runner.h"
#include "client/updater/apply_scripts.h"
#include "client/updater/update_events.h"
#include "client/updater/update_files.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using UnixApplyScript = test::HomeTest;

using test::UpdaterTest;

using UpdateApplyTest = UpdaterTest;

// The assertions follow publish() directly with no waiting, so the test relies on the apply
// handler having finished by the time publish() returns.
TEST_F(UpdateApplyTest, StartsTheBashScriptWithItsValuesAsArguments) {
    auto checker = staged_checker(make_env());
    // The download has logged its own lines by now. Without this the exact comparison at the end
    // would see them too.
    log_.clear();
    bus_.publish(updater::update_apply_event);

    const auto script = app_dir_ / "_apply_update.sh";
    // Rendering takes the removal list alone; folders, names and the process id are not part of
    // the script text but travel in argv below.
    EXPECT_EQ(updater::read_file_bytes(script), updater::render_unix_apply_script({"data/old.txt"}));
    struct stat info {};
    ASSERT_EQ(::stat(script.c_str(), &info), 0);
    // The mask drops the file type bits that stat() puts in st_mode, leaving the permissions: all
    // for the owner, read and execute for the rest.
    EXPECT_EQ(info.st_mode & 0777, 0755u);

    const auto calls = spawner_.calls();
    ASSERT_EQ(calls.size(), 1u);
    // The order is part of the contract, since a script knows its arguments by position. "4242" is
    // the process id that installed_env() sets.
    EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"/bin/bash", script.string(), app_dir_.string(),
                                                       (app_dir_ / "_update").string(), "vardant",
                                                       (app_dir_ / "_update.log").string(), "4242"}));
    EXPECT_EQ(calls[0].working_dir, app_dir_);
    EXPECT_TRUE(calls[0].environment.empty());
    EXPECT_EQ(quits_.load(), 1);
    EXPECT_EQ(log_.lines(),
              (std::vector<std::string>{"[Vardant.Updater] Apply script spawned — exiting for update"}));
}

// The checker is never started, so its download is not complete. The folder is created by hand to
// show that its presence alone does not allow an apply.
TEST_F(UpdateApplyTest, BeforeTheDownloadCompletedNothingHappens) {
    auto checker = make_checker();
    std::filesystem::create_directories(app_dir_ / "_update");
    bus_.publish(updater::update_apply_event);
    EXPECT_TRUE(spawner_.calls().empty());
    EXPECT_FALSE(std::filesystem::exists(app_dir_ / "_apply_update.sh"));
    EXPECT_TRUE(log_.lines().empty()) << testing::PrintToString(log_.lines());
    EXPECT_EQ(quits_.load(), 0);
}

TEST_F(UpdateApplyTest, MissingStagingFolderKeepsTheProgramRunning) {
    auto checker = staged_checker(make_env());
    // Removed only after update_ready, so the checker still counts the download as complete and
    // has to notice the missing folder itself.
    updater::remove_quietly(app_dir_ / "_update");
    log_.clear();
    bus_.publish(updater::update_apply_event);
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"[Vardant.Updater] Staging directory missing"}));
    EXPECT_TRUE(spawner_.calls().empty());
    EXPECT_EQ(quits_.load(), 0);
}

TEST_F(UpdateApplyTest, SpawnFailureKeepsTheProgramAndTheStaging) {
    auto checker = staged_checker(make_env());
    spawner_.fail_with(ENOENT);
    log_.clear();
    bus_.publish(updater::update_apply_event);
    ASSERT_EQ(log_.lines().size(), 1u);
    // rfind with position 0 tests for a prefix. The reason after it is the system's error text,
    // which is left open.
    EXPECT_EQ(log_.lines()[0].rfind("[Vardant.Updater] Failed to spawn apply script: /bin/bash: ", 0), 0u)
        << log_.lines()[0];
    EXPECT_EQ(quits_.load(), 0);
    EXPECT_TRUE(std::filesystem::exists(app_dir_ / "_update" / "manifest.json"));
    EXPECT_TRUE(events_.named(EVENT_UPDATE_ERROR).empty());
}

TEST_F(UpdateApplyTest, StoppedCheckerNoLongerApplies) {
    auto checker = staged_checker(make_env());
    // The update is already staged, so it is the stop and not an unfinished download that blocks
    // the apply.
    checker->stop();
    bus_.publish(updater::update_apply_event);
    EXPECT_TRUE(spawner_.calls().empty());
}

// A removal list edited on disk after the download is checked again.
TEST_F(UpdateApplyTest, RefusedRemovalPathsNeverReachTheScript) {
    auto checker = staged_checker(make_env());
    // One entry is acceptable. The others climb out of the folder, contain shell syntax, or are
    // not a string, and each is dropped without spoiling the rest.
    updater::write_file_atomically(app_dir_ / "_update" / "_removals.json",
                                   R"json(["data/old.txt", "../outside", "$(touch x)", 7])json");
    bus_.publish(updater::update_apply_event);
    EXPECT_EQ(updater::read_file_bytes(app_dir_ / "_apply_update.sh"),
              updater::render_unix_apply_script({"data/old.txt"}));
}

TEST_F(UnixApplyScript, RemovalsAreQuotedAfterDoubleDashAndBashAcceptsIt) {
    const std::string script =
        updater::render_unix_apply_script({"-rf", "data/sub dir/x.txt", "../evil", "a\"b"});
    // The removals are one block of lines ended by a blank line. Of the four inputs two remain:
    // "../evil" and the name with a quote are left out, while "-rf" is harmless after the double
    // dash.
    const auto first = script.find("\nrm -f -- ");
    ASSERT_NE(first, std::string::npos) << script;
    const auto section_end = script.find("\n\n", first);
    EXPECT_EQ(script.substr(first, section_end - first),
              "\nrm -f -- \"-rf\"\nrm -f -- \"data/sub dir/x.txt\"");

    test::TempDir dir;
    test::write_file(dir / "script.sh", script);
    // With -n bash only parses the script, so no rm is run.
    const auto result =
        platform::run_process({"/bin/bash", "-n", (dir / "script.sh").string()}, std::chrono::seconds(10));
    EXPECT_EQ(result.exit_status, 0) << result.stderr_text;
}

}  // namespace
}  // namespace vardant
