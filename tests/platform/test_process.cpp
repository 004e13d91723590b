/*
 * Checks which values of XDG_RUNTIME_DIR private_runtime_dir() accepts. One folder is given a new
 * mode for each case, and the variable is set to that folder, to something else or to nothing. Of
 * these cases, only the absolute path of the real folder with mode 0700 comes back. The final
 * check compares current_user_id() with getuid().
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "client/platform/process.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateRuntimeDir, OnlyAnOwnFolderClosedToOthersCounts) {
    test::ScopedHome home;
    test::TempDir temp;
    const fs::path dir = temp.path() / "run";
    const fs::path file = temp.path() / "file";
    const fs::path link = temp.path() / "link";
    fs::create_directory(dir);
    std::ofstream(file) << "x";
    fs::create_directory_symlink(dir, link);
    ::chmod(file.c_str(), 0700);
    struct Case {
        const char* name;
        std::optional<fs::path> value;  // nothing: unset
        // Applied to `dir` whatever `value` names, so the file, link, missing and relative rows
        // are refused for their path and not for the folder's mode.
        mode_t mode;
        bool counts;
    };
    const Case cases[] = {
        {"own 0700", dir, 0700, true},
        {"open to the group", dir, 0750, false},
        {"open to all", dir, 0777, false},
        {"sticky bit", dir, 01700, false},
        {"a file", file, 0700, false},
        {"a link to the folder", link, 0700, false},
        {"missing", temp.path() / "none", 0700, false},
        {"relative", fs::path("run"), 0700, false},
        {"unset", std::nullopt, 0700, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(dir.c_str(), c.mode);
        if (c.value)
            ::setenv("XDG_RUNTIME_DIR", c.value->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        const auto found = private_runtime_dir();
        EXPECT_EQ(found.has_value(), c.counts);
        // `found` is tested again because a failed EXPECT_EQ does not end the test, and an empty
        // optional must not be dereferenced.
        if (c.counts && found) {
            EXPECT_EQ(*found, *c.value);
        }
    }
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(current_user_id(), static_cast<long long>(::getuid()));
}

}  // namespace
}  // namespace vardant::platform
