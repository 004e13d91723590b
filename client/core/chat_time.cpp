/*
 * Turns calendar fields into one signed count of seconds since 1970-01-01 and back, with integer
 * arithmetic and no time zone. Text goes through parse, which checks its shape, then from_fields,
 * which checks the ranges and builds the count. The getters and the text output split that count
 * again, rounding down. from_seconds checks nothing, so a count can lie outside the years that
 * from_fields accepts.
 */
#include "client/core/chat_time.h"

#include <fmt/format.h>

namespace vardant {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days since 1970-01-01 in the proleptic Gregorian calendar (H. Hinnant's
// civil-date algorithms: exact for every year, no tables, no time zone).
int64_t days_from_civil(int64_t year, int month, int day) {
    // The year is counted from March, so a leap day comes last and shifts no later month:
    // 1970-01-01 belongs to 1969 here.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t year_of_era = year - era * 400;
    // With March as month 0 this gives the days before the month: 0 for March, 31 for April, 306
    // for January.
    const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // For 1970-01-01 this is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + day_of_era - 719468;
}

struct Civil {
    int64_t year;
    int month;
    int day;
};

Civil civil_from_days(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t day_of_era = days - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t mp = (5 * day_of_year + 2) / 153;
    const auto day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year that days_from_civil took them out of.
    return Civil{year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table, so it must be 1 to 12; from_fields checks it before calling.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Times before 1970 have negative seconds; their fields still count forwards.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }
// For a positive b the result is 0 to b - 1: second -1 gives day -1 and 86399, which is
// 1969-12-31T23:59:59.
int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Reads exactly `width` ASCII digits; -1 when any is not a digit.
int read_digits(std::string_view text, size_t from, size_t width) {
    int value = 0;
    for (size_t i = from; i < from + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<ChatTime> ChatTime::from_fields(int year, int month, int day, int hour, int minute,
                                              int second) {
    // The text form has four year digits, so the year must fit them.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return std::nullopt;
    if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    ChatTime time;
    time.seconds_ = days_from_civil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return time;
}

std::optional<ChatTime> ChatTime::parse(std::string_view text) {
    // The length is tested first, so the indexes after it stay inside the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    // A -1 from read_digits needs no test here, since from_fields rejects it in each field.
    const int year = read_digits(text, 0, 4);
    const int month = read_digits(text, 5, 2);
    const int day = read_digits(text, 8, 2);
    const int hour = read_digits(text, 11, 2);
    const int minute = read_digits(text, 14, 2);
    const int second = read_digits(text, 17, 2);
    return from_fields(year, month, day, hour, minute, second);
}

ChatTime ChatTime::from_seconds(int64_t seconds) {
    ChatTime time;
    time.seconds_ = seconds;
    return time;
}

ChatTime::Text ChatTime::text() const {
    const Civil date = civil_from_days(floor_div(seconds_, kSecondsPerDay));
    const auto seconds_of_day = static_cast<int>(floor_mod(seconds_, kSecondsPerDay));
    Text text;
    char* out = text.chars.data();
    // Only a year outside 0 to 9999 could be wider than its place: to_string
    // handles that one (from_fields never makes it).
    const auto put = [&out](int64_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += width;
    };
    const auto sep = [&out](char c) { *out++ = c; };
    // The comma operator runs left to right, which the moving out pointer depends on. The widths
    // add up to the 19 characters of Text.
    put(date.year, 4), sep('-'), put(date.month, 2), sep('-'), put(date.day, 2), sep('T');
    put(seconds_of_day / 3600, 2), sep(':'), put(seconds_of_day % 3600 / 60, 2), sep(':');
    put(seconds_of_day % 60, 2);
    return text;
}

std::string ChatTime::to_string() const {
    const int64_t y = civil_from_days(floor_div(seconds_, kSecondsPerDay)).year;
    if (y >= 0 && y <= 9999) return std::string(text().view());
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", y, month(), day(), hour(), minute(), second());
}

int ChatTime::year() const {
    return static_cast<int>(civil_from_days(floor_div(seconds_, kSecondsPerDay)).year);
}

int ChatTime::month() const { return civil_from_days(floor_div(seconds_, kSecondsPerDay)).month; }

int ChatTime::day() const { return civil_from_days(floor_div(seconds_, kSecondsPerDay)).day; }

int ChatTime::hour() const { return static_cast<int>(floor_mod(seconds_, kSecondsPerDay) / 3600); }

// A day is a whole number of hours, so it need not be taken off first: 3661 seconds leave 61,
// which is minute 1.
int ChatTime::minute() const { return static_cast<int>(floor_mod(seconds_, 3600) / 60); }

int ChatTime::second() const { return static_cast<int>(floor_mod(seconds_, 60)); }

std::string LocalDateTime::to_iso_string() const {
    if (microseconds == 0) return time.to_string();
    return fmt::format("{}.{:06}", time.to_string(), microseconds);
}

}  // namespace vardant
