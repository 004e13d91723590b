/*
 * Turns a post's ISO time text into a short age or a written date. Both public functions parse the
 * text first and return an empty string when that fails; from 30 days on, time_ago uses the same
 * written form as format_date, with the month cut to three letters.
 */
#include "client/ui/pages/dashboard/news_dates.h"

#include <array>

#include "client/core/iso_time.h"

namespace vardant::ui {

namespace {

constexpr std::array<std::string_view, 12> kMonths{"January",   "February", "March",    "April",
                                                   "May",       "June",     "July",     "August",
                                                   "September", "October",  "November", "December"};

std::string two_digits(int value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string written_date(const IsoTime& time, bool abbreviated) {
    const ChatTime& fields = time.date_time;
    // Months count from 1 and the table from 0, so month 1 reads entry 0.
    std::string month(kMonths[static_cast<size_t>(fields.month() - 1)]);
    if (abbreviated) month.resize(3);
    return month + " " + two_digits(fields.day()) + ", " + std::to_string(fields.year());
}

}  // namespace

std::string time_ago(std::string_view iso_text, std::chrono::system_clock::time_point now) {
    const auto time = parse_iso_time(iso_text);
    if (!time || !time->offset_minutes) return {};
    // Kept in microseconds until the sign is checked: half a second ahead, cut to minutes, would
    // be 0 and read "0m ago".
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()) -
                         time->to_utc().time_since_epoch();
    // A post dated ahead of this machine's clock (a skewed clock on either
    // side) was published just now, not minutes before the reader looked.
    if (elapsed.count() < 0) return "just now";
    // Each step drops the remainder: 119 minutes read "1h ago", 47 hours "1d ago".
    const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 60) return std::to_string(minutes) + "m ago";
    const long long hours = minutes / 60;
    if (hours < 24) return std::to_string(hours) + "h ago";
    const long long days = hours / 24;
    if (days < 30) return std::to_string(days) + "d ago";
    return written_date(*time, true);
}

std::string format_date(std::string_view iso_text) {
    const auto time = parse_iso_time(iso_text);
    return time ? written_date(*time, false) : std::string();
}

}  // namespace vardant::ui
