// The system's folder watch (inotify): what it reports, what it leaves out,
// and that wake() ends it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <system_error>
#include <vector>

#include "client/core/thread.h"
#include "client/platform/folder_watch.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

TEST(FolderWatch, AFolderThatDoesNotExistCannotBeWatched) {
    TempDir dir;
    auto watch = platform::make_folder_watch();
    EXPECT_THROW(watch->open(dir / "missing"), std::system_error);
}

TEST(FolderWatch, ReportsWritesToFilesOfTheFolderButNotOfItsSubFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    auto watch = platform::make_folder_watch();
    watch->open(dir.path());
    std::mutex mutex;
    std::vector<std::string> seen;
    auto thread = start_thread("folder-watch-test", [&] {
        watch->run([&](const std::filesystem::path& path, bool is_directory) {
            std::lock_guard lock(mutex);
            seen.push_back(path.string() + (is_directory ? " (folder)" : ""));
        });
    });
    auto seen_now = [&] {
        std::lock_guard lock(mutex);
        return seen;
    };
    // Events arrive in order: once the log's arrived, one for the sub-folder's file would have come first.
    write_file(dir / "sub/other.log", "x\n");
    write_file(dir / "chat.log", "x\n");
    ASSERT_TRUE(wait_until([&] { return !seen_now().empty(); }));
    watch->wake();
    thread.join();
    EXPECT_THAT(seen_now(), ::testing::Each((dir / "chat.log").string()));
}

TEST(FolderWatch, AWakeBeforeRunMakesItReturnAtOnce) {
    TempDir dir;
    auto watch = platform::make_folder_watch();
    watch->open(dir.path());
    watch->wake();
    watch->run([](const std::filesystem::path&, bool) { FAIL() << "no event was expected"; });
}

}  // namespace
}  // namespace vardant::test
