#pragma once
// Ends a run of script that outlives its time: a thread that waits for the
// armed deadline and then calls the given stop function (TerminateExecution).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vardant::loadout {

class Watchdog {
public:
    explicit Watchdog(std::function<void()> stop);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void arm(std::chrono::milliseconds limit);
    // True when the deadline passed (and stop was called) since arm().
    bool disarm();

private:
    void run();

    std::function<void()> stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool fired_ = false;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace vardant::loadout
