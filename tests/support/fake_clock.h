#pragma once
// A clock that moves only when a test moves it. Safe to read from any thread.
#include <chrono>
#include <mutex>

#include "client/core/clock.h"

namespace vardant::test {

class FakeClock : public Clock {
public:
    // Starts at 2024-01-01T00:00:00 UTC, the same wall-clock time locally.
    FakeClock();

    std::chrono::system_clock::time_point utc_now() const override;
    LocalDateTime local_now() const override;
    std::chrono::steady_clock::time_point monotonic_now() const override;

    void set_utc(std::chrono::system_clock::time_point t);
    void set_local(LocalDateTime t);
    void set_monotonic(std::chrono::steady_clock::time_point t);
    // Moves all three clocks forwards (or backwards) by the same amount.
    void advance(std::chrono::microseconds step);

private:
    mutable std::mutex mutex_;
    std::chrono::system_clock::time_point utc_;
    LocalDateTime local_;
    std::chrono::steady_clock::time_point monotonic_;
};

}  // namespace vardant::test
