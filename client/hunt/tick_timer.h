#pragma once
// The hunt tracker's one-shot timer. A tick arms the next one itself when it
// has finished, so ticks never overlap and come one interval after the end
// of the previous one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "client/core/thread.h"

namespace vardant::hunt {

class TickTimer {
public:
    virtual ~TickTimer() = default;
    // Replaces a pending tick: `fn` runs once, `interval` from now, off the caller's thread.
    virtual void arm(std::chrono::milliseconds interval, std::function<void()> fn) = 0;
    // Forgets the pending tick; a tick already running finishes.
    virtual void cancel() = 0;
};

// One daemon thread, "hunt-timer", waiting on a condition variable.
class ThreadTickTimer : public TickTimer {
public:
    ThreadTickTimer();
    // Waits for a running tick to end.
    ~ThreadTickTimer() override;
    void arm(std::chrono::milliseconds interval, std::function<void()> fn) override;
    void cancel() override;

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    std::function<void()> fn_;
    bool stopping_ = false;
    ThreadHandle thread_;
};

// Tests run the pending tick when they choose.
class ManualTickTimer : public TickTimer {
public:
    void arm(std::chrono::milliseconds interval, std::function<void()> fn) override;
    void cancel() override;
    bool armed() const;
    // Runs the pending tick now; false when none was armed.
    bool fire();

private:
    mutable std::mutex mutex_;
    std::function<void()> fn_;
};

}  // namespace vardant::hunt
