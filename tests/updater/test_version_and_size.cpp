// The installed version the updater re-exports, and the size text.
#include <gtest/gtest.h>

#include "client/updater/format_size.h"
#include "client/updater/local_version.h"
#include "tests/support/temp_dir.h"
#include "tests/updater/updater_test_support.h"

namespace vardant {
namespace {

using FormatSize = test::HomeTest;
using LocalVersion = test::HomeTest;

// Units step by 1024 and always show one decimal: 1536 / 1024 gives "1.5 KB", while 1023 is still
// bytes. TB is the last unit, so 1024 of them are not turned into a larger one.
TEST_F(FormatSize, Table) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 B"},
        {1023, "1023.0 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {1024ull * 1024 * 1024 * 3 / 2, "1.5 GB"},
        {1024ull * 1024 * 1024 * 1024, "1.0 TB"},
        {1024ull * 1024 * 1024 * 1024 * 1024, "1024.0 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(updater::format_size(c.bytes), c.text) << c.bytes;
}

TEST_F(LocalVersion, TrimmedVersionFileOrZero) {
    test::TempDir dir;
    // Points the application paths at the empty folder for this scope, so the first call finds no
    // VERSION file and falls back to "0.0.0".
    ScopedAppPaths paths(AppPaths{dir.path(), std::nullopt});
    EXPECT_EQ(updater::get_local_version(), "0.0.0");
    test::write_file(dir / "VERSION", " 1.1.0\n");
    EXPECT_EQ(updater::get_local_version(), "1.1.0");
}

}  // namespace
}  // namespace vardant
