/*
 * Ends the process with a given exit code unless cancelled, or destroyed, within the limit. The
 * constructor starts a thread that waits on the shared state; cancel() sets the flag there and
 * wakes it.
 */
#include "client/app/forced_exit_timer.h"

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/process.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace vardant::app {

struct ForcedExitTimer::State {
    std::mutex mutex;
    std::condition_variable cancelled_changed;
    bool cancelled = false;
};

ForcedExitTimer::ForcedExitTimer(std::chrono::milliseconds limit, int exit_code)
    : state_(std::make_shared<State>()) {
    // The thread owns a share of the state: it may outlive this object.
    start_thread(
        "shutdown-timer",
        [state = state_, limit, exit_code] {
            std::unique_lock lock(state->mutex);
            // The predicate catches a cancel made before the wait began and ignores spurious
            // wake-ups.
            if (state->cancelled_changed.wait_for(lock, limit, [&] { return state->cancelled; })) return;
            log::get_logger("App").error("Shutdown timed out, forcing exit");
            log::flush();
            std::fflush(nullptr);
            platform::fast_exit(exit_code);
        },
        true);
}

ForcedExitTimer::~ForcedExitTimer() { cancel(); }

void ForcedExitTimer::cancel() {
    {
        // The lock is released before notifying, so the woken thread can take it at once.
        std::lock_guard lock(state_->mutex);
        state_->cancelled = true;
    }
    state_->cancelled_changed.notify_all();
}

}  // namespace vardant::app
