#pragma once
// Times of the hunt records: UTC instants to the microsecond, stored and sent
// as zone-less ISO text ("YYYY-MM-DDTHH:MM:SS", plus ".ffffff" only when the
// microseconds are not zero).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vardant {
class Clock;
}

namespace vardant::hunt {

using HuntTime = std::chrono::sys_time<std::chrono::microseconds>;

// The clock's UTC wall time, cut to microseconds.
HuntTime hunt_now(const Clock& clock);

std::string hunt_time_text(HuntTime t);

// Reads back exactly the two forms hunt_time_text writes; anything else
// (a space separator, no seconds, a zone, 1-5 or 7+ fraction digits) is none.
std::optional<HuntTime> parse_hunt_time(std::string_view text);

}  // namespace vardant::hunt
