#pragma once
// The program's one reader of ISO 8601 times, for every text from a person,
// the command line or the web service. It reads exactly this grammar:
//   YYYY-MM-DD [("T" | " ") HH:MM [":" SS ["." 1-9 digits]] ["Z" | ("+" | "-") HH:MM]]
// A date alone is midnight; fraction digits past the sixth are cut off. A
// field out of range (month 13, hour 24, 30 February, offset hour 24) does
// not read. Callers with a stricter rule check it on top of the result; they
// never parse a second time.
#include <chrono>
#include <optional>
#include <string_view>

#include "client/core/chat_time.h"

namespace vardant {

struct IsoTime {
    ChatTime date_time;  // the fields as written, in the text's own clock
    int microseconds = 0;
    std::optional<int> offset_minutes;  // east of UTC; nothing when the text has no zone

    // The same instant in UTC. A time without an offset is read as UTC:
    // callers for whom that is wrong test `offset_minutes` first.
    std::chrono::sys_time<std::chrono::microseconds> to_utc() const;

    friend bool operator==(const IsoTime&, const IsoTime&) = default;
};

// How a time written without an offset is meant: the service's order times
// count as UTC, the times shown beside the user's own clock as local time.
enum class NaiveTime { utc, local };

// The instant of `time`; its offset wins when it has one.
std::chrono::sys_time<std::chrono::microseconds> to_utc(const IsoTime& time, NaiveTime naive);

std::optional<IsoTime> parse_iso_time(std::string_view text);

}  // namespace vardant
