/*
 * Checks parse_iso_time from both sides: one table of texts it must accept, with the exact parts
 * it reads from them, and one of texts it must refuse. Accepted texts are carried on to an instant
 * in UTC, either by the parsed value's own to_utc() or by the free to_utc, which is told how to
 * read a time without an offset. Both results go through utc_text, so instants are compared as
 * plain text. The last test sets TZ for the whole process and unsets it when its table is done.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "client/core/iso_time.h"

namespace vardant {
namespace {

// `fields` stays as written, with no offset applied, while `utc` has the offset subtracted. An
// empty `offset_minutes` means that the text names no zone, which is not the same as the 0
// expected for "Z" and "-00:00".
struct Read {
    std::string text;
    std::string fields;  // ChatTime's text form of the date and time as written
    int microseconds;
    std::optional<int> offset_minutes;
    std::string utc;  // the instant in UTC, with its microseconds when not zero
};

std::string utc_text(std::chrono::sys_time<std::chrono::microseconds> time) {
    // floor rounds towards the past, not towards zero, so the rest stays within 0 to 999999 before
    // 1970 too: -0.25 s becomes second -1 plus 750000 microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    return LocalDateTime{ChatTime::from_seconds(seconds.time_since_epoch().count()),
                         static_cast<int>((time - seconds).count())}
        .to_iso_string();
}

TEST(IsoTime, ReadsEveryFormOfTheGrammar) {
    // 01:30 at +02:00 is 120 minutes earlier in UTC, so 23:30 of the day before. Nine fraction
    // digits are cut to six, not rounded: .123456789 gives 123456. The last row lands in year 0,
    // which is refused as written text but can still come out as an instant.
    const std::vector<Read> cases = {
        {"2024-01-01", "2024-01-01T00:00:00", 0, std::nullopt, "2024-01-01T00:00:00"},
        {"2024-03-05T07:08", "2024-03-05T07:08:00", 0, std::nullopt, "2024-03-05T07:08:00"},
        {"2024-03-05 07:08:09", "2024-03-05T07:08:09", 0, std::nullopt, "2024-03-05T07:08:09"},
        {"2024-01-01T00:00:00Z", "2024-01-01T00:00:00", 0, 0, "2024-01-01T00:00:00"},
        {"2024-02-29T23:59:59.5", "2024-02-29T23:59:59", 500000, std::nullopt, "2024-02-29T23:59:59.500000"},
        {"2024-01-01T00:00:00.123456789", "2024-01-01T00:00:00", 123456, std::nullopt,
         "2024-01-01T00:00:00.123456"},
        {"2024-01-01T00:00:00.000001Z", "2024-01-01T00:00:00", 1, 0, "2024-01-01T00:00:00.000001"},
        // Offsets move the instant across midnight and year ends.
        {"2024-01-01T01:30+02:00", "2024-01-01T01:30:00", 0, 120, "2023-12-31T23:30:00"},
        {"2023-12-31T22:00:00-05:30", "2023-12-31T22:00:00", 0, -330, "2024-01-01T03:30:00"},
        {"2024-06-01T12:00:00.25-00:00", "2024-06-01T12:00:00", 250000, 0, "2024-06-01T12:00:00.250000"},
        {"0001-01-01T00:00:00+23:59", "0001-01-01T00:00:00", 0, 1439, "0000-12-31T00:01:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = parse_iso_time(c.text);
        // Stops here on a refusal, because the checks below dereference the optional.
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(time->date_time.to_string(), c.fields);
        EXPECT_EQ(time->microseconds, c.microseconds);
        EXPECT_EQ(time->offset_minutes, c.offset_minutes);
        // No reading is chosen here, and a text without an offset must come out unchanged, as UTC.
        EXPECT_EQ(utc_text(time->to_utc()), c.utc);
    }
}

// Several rows sit just past a limit that the accepted table touches: 2023-02-29 against
// 2024-02-29, ten fraction digits against nine, +24:00 against +23:59.
TEST(IsoTime, RefusesEverythingElse) {
    const std::vector<std::string> texts = {
        "",
        "2024",
        "2024-01",
        "24-01-01",
        "2024-1-01",
        "2024/01/01",
        "2024-13-01",  // month 13
        "2024-00-10",
        "2023-02-29",  // not a leap year
        "2024-02-30",
        "0000-01-01",
        "2024-01-01T",
        "2024-01-01T25:00",  // hour 25
        "2024-01-01T24:00",
        "2024-01-01T12:60",
        "2024-01-01T12:00:60",
        "2024-01-01T1:00",
        "2024-01-01T12",
        "2024-01-01t12:00",   // lower-case separator
        "2024-01-01  12:00",  // two blanks
        "2024-01-01_12:00",
        "2024-01-01T12:00.5",  // a fraction needs seconds
        "2024-01-01T12:00:00.",
        "2024-01-01T12:00:00.1234567890",  // ten fraction digits
        "2024-01-01T12:00:00,5",
        "2024-01-01T12:00:00z",
        "2024-01-01T12:00:00+02",
        "2024-01-01T12:00:00+2",
        "2024-01-01T12:00:00+0200",
        "2024-01-01T12:00:00+24:00",
        "2024-01-01T12:00:00+02:60",
        "2024-01-01T12:00:00ZZ",
        "2024-01-01T12:00:00Z ",
        " 2024-01-01",
        "2024-01-01\n",
        "2024-01-01Z",     // a zone needs a time
        "２０２４-01-01",  // digits of another script
    };
    // The quotes make the empty text and stray blanks at either end visible in a failure message.
    for (const auto& text : texts) EXPECT_FALSE(parse_iso_time(text).has_value()) << '"' << text << '"';
}

// A naive time means UTC or the machine's wall clock, as the caller says; a
// written offset always wins. Berlin is one hour ahead in winter, two in summer.
TEST(IsoTime, NaiveTimesReadAsUtcOrAsLocalTime) {
    struct Case {
        std::string text;
        NaiveTime naive;
        std::string utc;
    };
    // 10:00 in May is two hours ahead of UTC, so 08:00; in January one hour, so 09:00. A bare date
    // counts as midnight and falls back to 23:00 of the day before. With +05:00 written, the
    // result is 05:00 although the caller asks for local time.
    const std::vector<Case> cases = {
        {"2024-05-01T10:00:00", NaiveTime::utc, "2024-05-01T10:00:00"},
        {"2024-05-01T10:00:00", NaiveTime::local, "2024-05-01T08:00:00"},
        {"2024-01-15 10:00:00.25", NaiveTime::local, "2024-01-15T09:00:00.250000"},
        {"2024-01-01", NaiveTime::local, "2023-12-31T23:00:00"},
        {"2024-05-01T10:00:00Z", NaiveTime::local, "2024-05-01T10:00:00"},
        {"2024-05-01T10:00:00+05:00", NaiveTime::local, "2024-05-01T05:00:00"},
        {"2024-05-01T10:00:00-01:00", NaiveTime::utc, "2024-05-01T11:00:00"},
    };
    // The expected local rows hold only in this zone. tzset makes the C library take up the
    // changed variable.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto time = parse_iso_time(c.text);
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(utc_text(to_utc(*time, c.naive)), c.utc);
    }
    // TZ belongs to the whole process, so tests that run later would otherwise read local times in
    // this zone.
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vardant
