/*
 * Checks a calendar time of whole seconds that is built from text, from separate fields or from a
 * count of seconds since 1970. Text and fields can describe a time that does not exist and then
 * give an empty result, whereas a count gives a time directly. The tests go from one form to
 * another and back, so an error in either direction shows. LocalDateTime adds microseconds to such
 * a time for the ISO text.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <random>

#include "client/core/chat_time.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

class ChatTimeTest : public ::testing::Test {
    test::ScopedHome home_;
};

// The texts include the first and the last year accepted, the leap day of a century year divisible
// by 400, and the second before the epoch, whose count is negative.
TEST_F(ChatTimeTest, ParsesAndPrintsTheTextForm) {
    const char* texts[] = {
        "2024-02-29T23:59:59", "2000-02-29T12:00:00", "1970-01-01T00:00:00",
        "1969-12-31T23:59:59", "0001-01-01T00:00:00", "9999-12-31T23:59:59",
    };
    for (const char* text : texts) {
        const auto time = ChatTime::parse(text);
        ASSERT_TRUE(time.has_value()) << text;
        EXPECT_EQ(time->to_string(), text);
    }
}

TEST_F(ChatTimeTest, RejectsImpossibleTimesAndOtherLayouts) {
    const char* texts[] = {
        "2023-02-29T00:00:00",  // not a leap year
        "1900-02-29T00:00:00",  // century, not a leap year
        "2024-04-31T00:00:00", "2024-13-01T00:00:00",  "2024-00-10T00:00:00",
        "2024-01-00T00:00:00", "2024-01-01T24:00:00",  "2024-01-01T23:60:00",
        "2024-01-01T23:59:60", "0000-01-01T00:00:00",  "2024-01-01 00:00:00",
        "2024-1-01T00:00:00",  "2024-01-01T00:00:00Z", "+024-01-01T00:00:00",
        "2024-01-01T00:00:0x", "2024-01-01T-1:00:00",  "",
    };
    for (const char* text : texts) EXPECT_FALSE(ChatTime::parse(text).has_value()) << text;
    // These do not pass through the text layout, so the range checks on the fields themselves have
    // to reject them.
    EXPECT_FALSE(ChatTime::from_fields(10000, 1, 1, 0, 0, 0).has_value());
    EXPECT_FALSE(ChatTime::from_fields(2024, 1, 1, -1, 0, 0).has_value());
}

// timegm is an independent oracle for the day arithmetic.
TEST_F(ChatTimeTest, SecondsAgreeWithTheSystemCalendar) {
    // The fixed seed repeats the same times on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    // Days stop at 28 so that each month and year drawn gives a valid date; leap days are left to
    // the other tests.
    std::uniform_int_distribution<int> year(1, 9999), month(1, 12), day(1, 28), hour(0, 23), minute(0, 59);
    for (int i = 0; i < 5000; ++i) {
        std::tm tm{};
        tm.tm_year = year(random) - 1900;
        tm.tm_mon = month(random) - 1;
        tm.tm_mday = day(random);
        tm.tm_hour = hour(random);
        tm.tm_min = minute(random);
        tm.tm_sec = minute(random);
        // A tm counts years from 1900 and months from 0, while ChatTime takes both as they are
        // written.
        const auto time = ChatTime::from_fields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                                tm.tm_min, tm.tm_sec);
        ASSERT_TRUE(time.has_value());
        ASSERT_EQ(time->seconds_since_epoch(), timegm(&tm)) << time->to_string();
        const auto back = ChatTime::from_seconds(time->seconds_since_epoch());
        ASSERT_EQ(back.year(), tm.tm_year + 1900);
        ASSERT_EQ(back.month(), tm.tm_mon + 1);
        ASSERT_EQ(back.day(), tm.tm_mday);
        ASSERT_EQ(back.hour(), tm.tm_hour);
        ASSERT_EQ(back.minute(), tm.tm_min);
        ASSERT_EQ(back.second(), tm.tm_sec);
    }
}

TEST_F(ChatTimeTest, OrdersAndSubtractsAcrossBoundaries) {
    const auto before = *ChatTime::parse("2024-02-28T23:59:59");
    const auto after = *ChatTime::parse("2024-03-01T00:00:00");
    // One second to reach February 29, then the 86400 seconds of that day, as 2024 is a leap year.
    EXPECT_EQ(after - before, 86401);
    EXPECT_EQ(before - after, -86401);
    EXPECT_LT(before, after);
    EXPECT_EQ(before.plus_seconds(86401), after);
    EXPECT_EQ(ChatTime::parse("2023-12-31T23:59:59")->plus_seconds(1).to_string(), "2024-01-01T00:00:00");
    EXPECT_EQ(ChatTime::from_seconds(-1).to_string(), "1969-12-31T23:59:59");
    EXPECT_EQ(ChatTime().to_string(), "1970-01-01T00:00:00");
}

TEST_F(ChatTimeTest, IsoStringCarriesMicrosecondsOnlyWhenPresent) {
    const auto time = *ChatTime::parse("2024-05-06T07:08:09");
    EXPECT_EQ((LocalDateTime{time, 0}).to_iso_string(), "2024-05-06T07:08:09");
    EXPECT_EQ((LocalDateTime{time, 5}).to_iso_string(), "2024-05-06T07:08:09.000005");
    EXPECT_EQ((LocalDateTime{time, 123456}).to_iso_string(), "2024-05-06T07:08:09.123456");
}

}  // namespace
}  // namespace vardant
