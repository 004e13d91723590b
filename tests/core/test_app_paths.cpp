/*
 * Checks the version text read from the package folder and the process-wide application paths it
 * depends on. AppPaths::init takes the paths from the running executable, while ScopedAppPaths
 * puts others in place until its scope ends, which lets the version tests point get_local_version
 * at a temporary folder. As the paths are shared by the whole process, what init sets outlasts the
 * test that called it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/app_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;

class AppPathsTest : public ::testing::Test {
protected:
    test::ScopedHome home_;
    test::TempDir package_;
};

TEST_F(AppPathsTest, LocalVersionIsTheTrimmedVersionFile) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        const char* expected;
    };
    const Case cases[] = {
        {"blanks_and_line_end", " 1.2.3\n", "1.2.3"},
        {"bare", "1.2.3", "1.2.3"},
        {"windows_line_end_and_tabs", "\t2.0.0-beta\r\n", "2.0.0-beta"},
        {"missing", nullptr, "0.0.0"},
    };
    ScopedAppPaths paths(AppPaths{package_.path(), std::nullopt});
    for (const auto& c : cases) {
        // The cases share one folder, so the file of the case before has to go; otherwise
        // "missing" would read 2.0.0-beta.
        fs::remove(package_ / "VERSION");
        if (c.content) test::write_file(package_ / "VERSION", c.content);
        EXPECT_EQ(get_local_version(), c.expected) << c.name;
    }
}

TEST_F(AppPathsTest, UnreadableVersionGivesTheFallback) {
    // A folder of that name exists but cannot be read as a file, unlike the missing file above.
    fs::create_directory(package_ / "VERSION");
    ScopedAppPaths paths(AppPaths{package_.path(), std::nullopt});
    EXPECT_EQ(get_local_version(), "0.0.0");
}

TEST_F(AppPathsTest, ScopedPathsNestAndRestore) {
    AppPaths::init(false);
    const fs::path original = AppPaths::get().package_dir;
    {
        ScopedAppPaths outer(AppPaths{package_.path(), package_.path()});
        EXPECT_EQ(AppPaths::get().package_dir, package_.path());
        {
            ScopedAppPaths inner(AppPaths{package_ / "inner", std::nullopt});
            EXPECT_EQ(AppPaths::get().package_dir, package_ / "inner");
            EXPECT_FALSE(AppPaths::get().app_dir.has_value());
        }
        // Leaving the inner scope brings back the outer paths, not the original ones.
        EXPECT_EQ(AppPaths::get().app_dir, package_.path());
    }
    EXPECT_EQ(AppPaths::get().package_dir, original);
}

// The package folder is the executable's folder either way; only the
// installed application has an application folder.
TEST_F(AppPathsTest, InitUsesTheExecutablesFolder) {
    const fs::path executable_dir = fs::read_symlink("/proc/self/exe").parent_path();
    AppPaths::init(false);
    EXPECT_EQ(AppPaths::get().package_dir, executable_dir);
    EXPECT_FALSE(AppPaths::get().app_dir.has_value());
    AppPaths::init(true);
    EXPECT_EQ(AppPaths::get().package_dir, executable_dir);
    EXPECT_EQ(AppPaths::get().app_dir, executable_dir);
    // Leaves the paths without an application folder for the tests that follow.
    AppPaths::init(false);
}

}  // namespace
}  // namespace vardant
