/*
 * Converts between UTC time points and local calendar fields with microseconds, using the C
 * library and the time zone of the process.
 */
#include "client/platform/local_time.h"

#include <ctime>

namespace vardant::platform {

LocalFields utc_to_local(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto since = t.time_since_epoch();
    auto secs = duration_cast<seconds>(since);
    auto micros = duration_cast<microseconds>(since - secs).count();
    // The casts round toward zero, so a time before 1970 leaves a negative rest: -1.5 s splits
    // into -1 s and -500000 us, which becomes -2 s and 500000 us.
    if (micros < 0) {
        micros += 1000000;
        secs -= seconds(1);
    }
    std::time_t tt = static_cast<std::time_t>(secs.count());
    std::tm tm{};
    localtime_r(&tt, &tm);
    return LocalFields{tm.tm_year + 1900, tm.tm_mon + 1,           tm.tm_mday, tm.tm_hour, tm.tm_min,
                       tm.tm_sec,         static_cast<int>(micros)};
}

std::chrono::system_clock::time_point local_to_utc(const LocalFields& local) {
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // -1 lets mktime work out whether summer time applies on that date; 0 would read the fields as
    // standard time.
    tm.tm_isdst = -1;
    const std::time_t tt = std::mktime(&tm);
    return std::chrono::system_clock::from_time_t(tt) + std::chrono::microseconds(local.microsecond);
}

}  // namespace vardant::platform
