// The news list's relative dates and the article's full date.
#include <gtest/gtest.h>

#include "client/core/iso_time.h"
#include "client/ui/pages/dashboard/news_dates.h"

namespace vardant::ui {
namespace {

// Checks the two date texts against fixed instants, so that no result depends on the day of the
// run. The helper dereferences the parse result unchecked and must be given a valid time.
std::chrono::system_clock::time_point at(const char* iso) {
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(parse_iso_time(iso)->to_utc());
}

TEST(NewsDates, TimeAgoTable) {
    const auto now = at("2024-01-01T00:00:00Z");
    struct Case {
        const char* date;
        const char* expected;
    };
    // Units are rounded down: 59 seconds give 0m, 90 minutes 1h. Exactly 30 days back switches to
    // the date, one second less is still 29d. A time without an offset gives nothing.
    const std::vector<Case> cases{
        {"2023-12-31T23:59:01Z", "0m ago"},
        {"2023-12-31T22:30:00Z", "1h ago"},
        {"2023-12-30T12:00:00+00:00", "1d ago"},
        {"2023-12-31T20:00:00-05:00", "just now"},  // an offset counts: 01:00Z is ahead
        {"2023-11-20T10:00:00Z", "Nov 20, 2023"},
        {"2023-12-02T00:00:01Z", "29d ago"},
        {"2023-12-02T00:00:00Z", "Dec 02, 2023"},
        {"2024-01-01T00:05:00Z", "just now"},
        {"2024-01-01T00:00:01Z", "just now"},
        {"2024-01-01T00:00:00Z", "0m ago"},
        {"2030-07-01T00:00:00Z", "just now"},
        {"2024-01-01T00:00:00", ""},
        {"2024-01-01", ""},
        {"junk", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(time_ago(c.date, now), c.expected) << c.date;
}

// The day is not converted: 23:30 at -05:00 is already January 1 in UTC but stays December 31.
TEST(NewsDates, FullDateAsWritten) {
    EXPECT_EQ(format_date("2023-12-31T22:30:00Z"), "December 31, 2023");
    EXPECT_EQ(format_date("2025-01-05"), "January 05, 2025");
    EXPECT_EQ(format_date("2023-12-31T23:30:00-05:00"), "December 31, 2023");
    EXPECT_EQ(format_date("nope"), "");
}

}  // namespace
}  // namespace vardant::ui
