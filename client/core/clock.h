#pragma once
// The program reads time only through a Clock, so tests can set it.
#include "client/core/chat_time.h"

#include <chrono>
#include <string>

namespace vardant {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point utc_now() const = 0;
    virtual LocalDateTime local_now() const = 0;
    virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
};

// The real clocks of the machine.
Clock& system_clock();

// "YYYY-MM-DDTHH:MM:SS.ffffffZ" of a UTC time point.
std::string format_utc_iso(std::chrono::system_clock::time_point t);

// "YYYY-MM-DDTHH:MM:SS[.ffffff]+00:00" of a UTC time point: the form stored in settings. A whole second
// has no fraction unless `always_fraction` asks for the six digits anyway, so stored texts keep one shape.
std::string format_utc_isoformat(std::chrono::system_clock::time_point t, bool always_fraction = false);

}  // namespace vardant
