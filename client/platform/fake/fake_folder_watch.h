#pragma once
// A folder watch for tests: the test says which files were modified, and
// run() delivers them on the watch's thread as the system's watch would.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "client/platform/folder_watch.h"

namespace vardant::platform {

// Shared between the test and every FakeFolderWatch made from it.
class FakeFolderWatchControl {
public:
    // Every later open() throws std::system_error(ENOENT) with this text.
    void fail_open(std::string message);
    // Queues a "modified" event for the watch that runs.
    void modify(const std::filesystem::path& path, bool is_directory = false);
    // While held, run() does not return on wake(), as a thread stuck in a call would.
    void hold();
    void release();

    bool running() const;
    int runs_ended() const;
    // Events delivered so far (the callback returned).
    int delivered() const;

private:
    friend class FakeFolderWatch;
    struct Event {
        std::filesystem::path path;
        bool is_directory;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> open_failure_;
    std::deque<Event> events_;
    bool running_ = false;
    bool held_ = false;
    int runs_ended_ = 0;
    int delivered_ = 0;
};

class FakeFolderWatch : public FolderWatch {
public:
    explicit FakeFolderWatch(std::shared_ptr<FakeFolderWatchControl> control)
        : control_(std::move(control)) {}
    void open(const std::filesystem::path& folder) override;
    void run(const Callback& on_modified) override;
    void wake() override;

private:
    std::shared_ptr<FakeFolderWatchControl> control_;
    bool woken_ = false;  // guarded by the control's mutex
};

}  // namespace vardant::platform
