#pragma once
// Times of the hunt tests, written as the hunt tables store them.
#include <chrono>

#include "client/hunt/hunt_time.h"
#include "tests/support/fake_clock.h"

namespace vardant::hunt {

inline HuntTime at(const char* text) { return parse_hunt_time(text).value(); }

inline void set_utc(test::FakeClock& clock, const char* text) {
    clock.set_utc(std::chrono::system_clock::time_point(at(text)));
}

inline void advance(test::FakeClock& clock, double seconds) {
    clock.advance(
        std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5))));
}

}  // namespace vardant::hunt
