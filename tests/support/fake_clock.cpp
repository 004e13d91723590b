/*
 * Keeps UTC, local and monotonic time as three separate values under one mutex. Each setter moves
 * one of them and leaves the others, so a test can let them drift apart; advance moves them
 * together in a single locked step.
 */
#include "tests/support/fake_clock.h"

namespace vardant::test {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kStartSeconds = 1704067200;  // 2024-01-01T00:00:00

}  // namespace

// The monotonic clock starts at one hour instead of zero, so it can be stepped back by up to an
// hour before it turns negative.
FakeClock::FakeClock()
    : utc_(std::chrono::seconds(kStartSeconds)),
      local_{ChatTime::from_seconds(kStartSeconds), 0},
      monotonic_(std::chrono::hours(1)) {}

std::chrono::system_clock::time_point FakeClock::utc_now() const {
    std::lock_guard lock(mutex_);
    return utc_;
}

LocalDateTime FakeClock::local_now() const {
    std::lock_guard lock(mutex_);
    return local_;
}

std::chrono::steady_clock::time_point FakeClock::monotonic_now() const {
    std::lock_guard lock(mutex_);
    return monotonic_;
}

void FakeClock::set_utc(std::chrono::system_clock::time_point t) {
    std::lock_guard lock(mutex_);
    utc_ = t;
}

void FakeClock::set_local(LocalDateTime t) {
    std::lock_guard lock(mutex_);
    local_ = t;
}

void FakeClock::set_monotonic(std::chrono::steady_clock::time_point t) {
    std::lock_guard lock(mutex_);
    monotonic_ = t;
}

void FakeClock::advance(std::chrono::microseconds step) {
    std::lock_guard lock(mutex_);
    utc_ += step;
    monotonic_ += step;
    const int64_t total = local_.microseconds + step.count();
    int64_t carry = total / kMicrosPerSecond;
    int64_t micros = total % kMicrosPerSecond;
    // Division truncates towards zero, so a step back can leave a negative remainder. From 0, a
    // step of -1 gives carry 0 and remainder -1, which becomes 999999 with carry -1. The
    // microseconds thus stay within 0 to 999999.
    if (micros < 0) {
        micros += kMicrosPerSecond;
        carry -= 1;
    }
    local_.time = local_.time.plus_seconds(carry);
    local_.microseconds = static_cast<int>(micros);
}

}  // namespace vardant::test
