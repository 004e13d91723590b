// The system's folder watch (inotify): what it reports, what it leaves out,
// and that wake() ends it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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

// The system's watch of one folder on a thread of its own, recording what it reports.
class RecordedWatch {
public:
    explicit RecordedWatch(const std::filesystem::path& folder) : watch_(platform::make_folder_watch()) {
        watch_->open(folder);
        thread_ = start_thread("folder-watch-test", [this] {
            watch_->run([this](const std::filesystem::path& path, bool is_directory) {
                std::lock_guard lock(mutex_);
                seen_.push_back(path.string() + (is_directory ? " (folder)" : ""));
            });
        });
    }
    ~RecordedWatch() { stop(); }

    std::vector<std::string> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    bool saw(const std::filesystem::path& path) const {
        const auto all = seen();
        return std::find(all.begin(), all.end(), path.string()) != all.end();
    }
    void stop() {
        watch_->wake();
        if (thread_.valid()) thread_.join();
    }

private:
    std::unique_ptr<platform::FolderWatch> watch_;
    mutable std::mutex mutex_;
    std::vector<std::string> seen_;
    ThreadHandle thread_;
};

TEST(FolderWatch, ReportsWritesToFilesOfTheFolderButNotOfItsSubFolders) {
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    RecordedWatch watch(dir.path());
    // Events arrive in order: once the log's arrived, one for the sub-folder's file would have come first.
    write_file(dir / "sub/other.log", "x\n");
    write_file(dir / "chat.log", "x\n");
    ASSERT_TRUE(wait_until([&] { return !watch.seen().empty(); }));
    watch.stop();
    EXPECT_THAT(watch.seen(), ::testing::Each((dir / "chat.log").string()));
}

// A log replaced by a rename over it is never written to under its name.
TEST(FolderWatch, ReportsAFileMovedIntoTheFolderAndANameCreatedThere) {
    TempDir dir;
    std::filesystem::create_directories(dir / "watched");
    write_file(dir / "staged.log", "x\n");
    write_file(dir / "watched/chat.log", "old\n");
    RecordedWatch watch(dir / "watched");
    std::filesystem::rename(dir / "staged.log", dir / "watched/chat.log");
    EXPECT_TRUE(wait_until([&] { return watch.saw(dir / "watched/chat.log"); }));
    // A second name for a file written elsewhere: created, never written or closed here.
    std::filesystem::create_hard_link(dir / "watched/chat.log", dir / "watched/linked.log");
    EXPECT_TRUE(wait_until([&] { return watch.saw(dir / "watched/linked.log"); }));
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
