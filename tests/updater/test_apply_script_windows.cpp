// The Windows apply: the script written on every platform is compared with a
// reviewed golden file, and the start asked of the spawner is checked.
#include <gtest/gtest.h>

#include "client/core/constants.h"
#include "client/updater/apply_scripts.h"
#include "client/updater/update_events.h"
#include "client/updater/update_files.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using WindowsApplyScript = test::HomeTest;

using test::UpdaterTest;

// Fetched with the same byte reader as the generated script, so both sides of a comparison keep
// their line ends.
std::string golden() {
    return updater::read_file_bytes(test::updater_fixtures() / "apply_update.cmd.golden");
}

class WindowsApplyTest : public UpdaterTest {
protected:
    // The service's "windows" folder holds the same release files.
    WindowsApplyTest() {
        // The folder must be filled before the routes are added over dir_ / "releases". From then
        // on releases_ stands for these routes, and staged_for_windows() sets its manifest there.
        test::copy_tree(test::updater_fixtures() / "releases" / "linux", dir_ / "releases" / "windows");
        releases_ = fake::add_release_routes(fake_, dir_ / "releases");
    }
    // Overriding the platform and the program name is enough to get the cmd script on a
    // non-Windows host; the rest stays as make_env() gives it.
    updater::AppEnv windows_env() {
        auto env = make_env();
        env.platform = "windows";
        env.executable_name = "vardant.exe";
        return env;
    }
    // Staged from the service's "windows" folder, here holding `remote`.
    std::shared_ptr<updater::UpdateChecker> staged_for_windows(const Json& remote) {
        // Must precede start(), which begins the check that reads this manifest.
        releases_->set_manifest("windows", remote);
        auto checker = make_checker(windows_env());
        checker->start();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
        // function has one to return.
        EXPECT_TRUE(events_.wait_for(EVENT_UPDATE_READY)) << testing::PrintToString(events_.all());
        return checker;
    }
};

TEST_F(WindowsApplyTest, ScriptEqualsTheGoldenFileAndHoldsNoValueOfTheMachine) {
    auto checker = staged_for_windows(release_manifest());
    // Replaces the removal list left by staging with the two paths the golden file deletes. It has
    // to happen after staging and before the apply event, as the script is rendered from this list
    // when the event arrives.
    updater::write_file_atomically(app_dir_ / "_update" / "_removals.json",
                                   Json::array({"lib/old.dll", "data/sub dir/x.txt"}).dump());
    bus_.publish(updater::update_apply_event);

    const std::string script = updater::read_file_bytes(app_dir_ / "_apply_update.cmd");
    EXPECT_EQ(script, golden());
    // Shows the path conversion: "data/sub dir/x.txt" gets backslashes, and quotes keep the folder
    // name with a space in one piece.
    EXPECT_NE(script.find("if exist \"data\\sub dir\\x.txt\" del /f /q \"data\\sub dir\\x.txt\"\r\n"),
              std::string::npos);
    // Equality alone would still pass if the golden file were regenerated with a local value in
    // it; these searches would not.
    EXPECT_EQ(script.find(app_dir_.string()), std::string::npos);
    EXPECT_EQ(script.find("4242"), std::string::npos);
    EXPECT_EQ(script.find("vardant.exe"), std::string::npos);
    EXPECT_EQ(script.find("set "), std::string::npos) << "values come from the environment only";

    const auto calls = spawner_.calls();
    // Fatal on a mismatch, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argv,
              (std::vector<std::string>{"cmd.exe", "/c", (app_dir_ / "_apply_update.cmd").string()}));
    // Compared as a list of pairs, so the order of the variables counts as well as their values.
    EXPECT_EQ(calls[0].environment, (std::vector<std::pair<std::string, std::string>>{
                                        {"EXE", "vardant.exe"},
                                        {"APP_DIR", app_dir_.string()},
                                        {"STAGING", (app_dir_ / "_update").string()},
                                        {"LOG", (app_dir_ / "_update.log").string()}}));
    EXPECT_EQ(calls[0].working_dir, app_dir_);
    EXPECT_EQ(quits_.load(), 1);
}

TEST_F(WindowsApplyTest, NoRemovalsLeaveTheRemovalSectionEmpty) {
    Json remote = release_manifest();
    // With the installed entry repeated in the remote manifest, no local file is missing from the
    // release and nothing is due for removal.
    remote["files"]["data/old.txt"] =
        updater::load_manifest(app_dir_ / "manifest.json")["files"]["data/old.txt"];
    auto checker = staged_for_windows(remote);
    EXPECT_FALSE(std::filesystem::exists(app_dir_ / "_update" / "_removals.json"));
    bus_.publish(updater::update_apply_event);

    // The golden file without its two removal lines.
    std::string expected = golden();
    for (const std::string line :
         {"if exist \"lib\\old.dll\" del /f /q \"lib\\old.dll\"\r\n",
          "if exist \"data\\sub dir\\x.txt\" del /f /q \"data\\sub dir\\x.txt\"\r\n"}) {
        const auto at = expected.find(line);
        // erase() throws when given npos, so a golden file lacking the line has to stop the test
        // here.
        ASSERT_NE(at, std::string::npos) << line;
        expected.erase(at, line.size());
    }
    EXPECT_EQ(updater::read_file_bytes(app_dir_ / "_apply_update.cmd"), expected);
    EXPECT_EQ(spawner_.calls().size(), 1u);
}

TEST_F(WindowsApplyScript, EveryLineEndsWithCrLf) {
    const std::string script = updater::render_windows_apply_script({"a/b"});
    for (size_t at = script.find('\n'); at != std::string::npos; at = script.find('\n', at + 1)) {
        // A line feed at index 0 would make at - 1 wrap round to the largest size_t.
        ASSERT_GT(at, 0u);
        EXPECT_EQ(script[at - 1], '\r') << "line end at " << at;
    }
    // The loop sees only existing line feeds; this catches a last line without one.
    EXPECT_TRUE(script.ends_with("\r\n"));
}

}  // namespace
}  // namespace vardant
