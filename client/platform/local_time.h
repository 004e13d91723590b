#pragma once
// Conversions between UTC and the machine's local clock (localtime_r, mktime).
#include <chrono>

namespace vardant::platform {

struct LocalFields {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

LocalFields utc_to_local(std::chrono::system_clock::time_point t);
// The UTC time of a local wall-clock time (mktime's reading of DST gaps).
std::chrono::system_clock::time_point local_to_utc(const LocalFields& local);

}  // namespace vardant::platform
