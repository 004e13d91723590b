/*
 * Holds at most one pending callback and its deadline under a mutex. Arming or cancelling changes
 * that slot and wakes the worker thread, which looks at the state afresh after each wake. Once the
 * deadline has passed, the worker empties the slot and runs the callback unlocked, so the callback
 * can arm the next tick itself. The manual variant keeps a slot without a deadline or thread and
 * runs the callback on the caller of fire().
 */
#include "client/hunt/tick_timer.h"

namespace vardant::hunt {

ThreadTickTimer::ThreadTickTimer()
    : thread_(start_thread(
          "hunt-timer", [this] { run(); }, true)) {}

ThreadTickTimer::~ThreadTickTimer() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so run() cannot test the flag and then miss the wake-up.
        stopping_ = true;
        fn_ = nullptr;
        due_.reset();
    }
    changed_.notify_all();
    thread_.join();
}

void ThreadTickTimer::arm(std::chrono::milliseconds interval, std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        fn_ = std::move(fn);
        due_ = std::chrono::steady_clock::now() + interval;
    }
    changed_.notify_all();
}

void ThreadTickTimer::cancel() {
    {
        std::lock_guard lock(mutex_);
        fn_ = nullptr;
        due_.reset();
    }
    changed_.notify_all();
}

void ThreadTickTimer::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!due_) {
            changed_.wait(lock);
            continue;
        }
        if (changed_.wait_until(lock, *due_) == std::cv_status::no_timeout) continue;  // re-read what changed
        // A cancel or a later arm may have taken the lock just as the wait timed out.
        if (!due_ || std::chrono::steady_clock::now() < *due_) continue;
        auto fn = std::move(fn_);
        fn_ = nullptr;
        due_.reset();
        lock.unlock();
        if (fn) fn();
        lock.lock();
    }
}

void ManualTickTimer::arm(std::chrono::milliseconds, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    fn_ = std::move(fn);
}

void ManualTickTimer::cancel() {
    std::lock_guard lock(mutex_);
    fn_ = nullptr;
}

bool ManualTickTimer::armed() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(fn_);
}

bool ManualTickTimer::fire() {
    std::function<void()> fn;
    {
        std::lock_guard lock(mutex_);
        fn = std::move(fn_);
        fn_ = nullptr;
    }
    if (!fn) return false;
    fn();
    return true;
}

}  // namespace vardant::hunt
