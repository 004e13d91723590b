/*
 * Supplies the machine's clocks behind the Clock interface and writes UTC time points as text.
 * Both formatters share split_utc, which borrows ChatTime for the date arithmetic; its seconds are
 * UTC there, not local time.
 */
#include "client/core/clock.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/platform/local_time.h"

namespace vardant {

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point utc_now() const override {
        return std::chrono::system_clock::now();
    }

    LocalDateTime local_now() const override {
        const auto local = platform::utc_to_local(utc_now());
        // A zone with leap seconds can report second 60; chat times have none.
        const auto time = ChatTime::from_fields(local.year, local.month, local.day, local.hour, local.minute,
                                                std::min(local.second, 59));
        // Fields that from_fields rejects give 1970-01-01T00:00:00 instead of an exception.
        return LocalDateTime{time.value_or(ChatTime{}), local.microsecond};
    }

    std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::now();
    }
};

}  // namespace

Clock& system_clock() {
    // Built on the first call and shared by all callers; it holds no state of its own.
    static SystemClock clock;
    return clock;
}

namespace {

struct UtcParts {
    std::string seconds_text;  // "YYYY-MM-DDTHH:MM:SS"
    long long micros;          // 0..999999
};

// Floors toward the past, so a time before 1970 keeps a positive fraction.
UtcParts split_utc(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto micros = floor<microseconds>(t.time_since_epoch()).count();
    // Division rounds toward zero, so a negative remainder takes one second more: -1 microsecond
    // becomes second -1 with 999999 microseconds.
    const auto seconds = micros / 1000000 - (micros % 1000000 < 0 ? 1 : 0);
    return {ChatTime::from_seconds(seconds).to_string(), static_cast<long long>(micros - seconds * 1000000)};
}

}  // namespace

// The six digits are written even when zero, so for years 0 to 9999 these texts sort in time
// order.
std::string format_utc_iso(std::chrono::system_clock::time_point t) {
    const auto parts = split_utc(t);
    return fmt::format("{}.{:06}Z", parts.seconds_text, parts.micros);
}

std::string format_utc_isoformat(std::chrono::system_clock::time_point t, bool always_fraction) {
    const auto parts = split_utc(t);
    if (parts.micros == 0 && !always_fraction) return parts.seconds_text + "+00:00";
    return fmt::format("{}.{:06}+00:00", parts.seconds_text, parts.micros);
}

}  // namespace vardant
