/*
 * Plays a folder watch from what a test scripts. The test queues events in the shared control, and
 * run(), blocked on the condition variable, takes them in order and hands each to the callback
 * until wake() ends the loop. The watch's own woken_ and the control's state share the control's
 * mutex, and a change that can let run() go on notifies the condition.
 */
#include "client/platform/fake/fake_folder_watch.h"

#include <cerrno>
#include <system_error>

namespace vardant::platform {

void FakeFolderWatchControl::fail_open(std::string message) {
    std::lock_guard lock(mutex_);
    open_failure_ = std::move(message);
}

void FakeFolderWatchControl::modify(const std::filesystem::path& path, bool is_directory) {
    std::lock_guard lock(mutex_);
    events_.push_back({path, is_directory});
    changed_.notify_all();
}

void FakeFolderWatchControl::hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakeFolderWatchControl::release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
}

bool FakeFolderWatchControl::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int FakeFolderWatchControl::runs_ended() const {
    std::lock_guard lock(mutex_);
    return runs_ended_;
}

int FakeFolderWatchControl::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

void FakeFolderWatch::open(const std::filesystem::path&) {
    std::lock_guard lock(control_->mutex_);
    if (control_->open_failure_) {
        throw std::system_error(ENOENT, std::generic_category(), *control_->open_failure_);
    }
}

void FakeFolderWatch::run(const Callback& on_modified) {
    std::unique_lock lock(control_->mutex_);
    control_->running_ = true;
    for (;;) {
        // Once woken, queued events no longer count: with two events waiting and wake() called,
        // run() returns without delivering them, or keeps waiting until release() when held.
        control_->changed_.wait(
            lock, [&] { return (woken_ && !control_->held_) || (!woken_ && !control_->events_.empty()); });
        if (woken_) break;
        auto event = control_->events_.front();
        control_->events_.pop_front();
        // The callback runs unlocked, so it can call the control or wake() without deadlock. The
        // event was copied first because pop_front() destroys the original.
        lock.unlock();
        on_modified(event.path, event.is_directory);
        lock.lock();
        ++control_->delivered_;
        control_->changed_.notify_all();
    }
    control_->running_ = false;
    ++control_->runs_ended_;
}

void FakeFolderWatch::wake() {
    std::lock_guard lock(control_->mutex_);
    woken_ = true;
    control_->changed_.notify_all();
}

}  // namespace vardant::platform
