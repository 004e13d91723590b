#pragma once
// The program reads time only through a Clock, so tests can set it.
#include "client/core/chat_time.h"

#include <chrono>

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

}  // namespace vardant
