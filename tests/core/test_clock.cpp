/*
 * Checks the UTC texts made from time points, the local time of the system clock, and the fake
 * clock. The formatters get fixed time points and so depend on no clock. The system clock is
 * measured against its own UTC reading under a zone set for the test. The fake clock must stand
 * still between calls, and advancing it moves local, UTC and monotonic time by the same amount.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "client/core/clock.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

using namespace std::chrono;

class ClockTest : public ::testing::Test {
    test::ScopedHome home_;
};

TEST_F(ClockTest, FormatsUtcWithMicroseconds) {
    struct Case {
        system_clock::time_point t;
        const char* expected;
    };
    // Fractions are cut to whole microseconds, not rounded: 1999 ns gives .000001. Before the
    // epoch the second goes down, so -1 microsecond is the last one of 1969 and not a negative
    // fraction.
    const Case cases[] = {
        {system_clock::time_point(), "1970-01-01T00:00:00.000000Z"},
        {system_clock::time_point(seconds(1704067200) + microseconds(1500)), "2024-01-01T00:00:00.001500Z"},
        {system_clock::time_point(microseconds(-1)), "1969-12-31T23:59:59.999999Z"},
        {system_clock::time_point(nanoseconds(1999)), "1970-01-01T00:00:00.000001Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_utc_iso(c.t), c.expected);
}

TEST_F(ClockTest, FormatsUtcWithOffsetAndOptionalFraction) {
    struct Case {
        system_clock::time_point t;
        bool always_fraction;
        const char* expected;
    };
    const auto new_year = system_clock::time_point(seconds(1767225600));
    // 999 ns are less than one microsecond, so the fraction counts as zero and is left out.
    const Case cases[] = {
        {new_year, false, "2026-01-01T00:00:00+00:00"},
        {new_year, true, "2026-01-01T00:00:00.000000+00:00"},
        {new_year + microseconds(42), false, "2026-01-01T00:00:00.000042+00:00"},
        {new_year + microseconds(42), true, "2026-01-01T00:00:00.000042+00:00"},
        {system_clock::time_point(microseconds(-1)), false, "1969-12-31T23:59:59.999999+00:00"},
        {system_clock::time_point(nanoseconds(999)), false, "1970-01-01T00:00:00+00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_utc_isoformat(c.t, c.always_fraction), c.expected) << c.expected;
    }
}

// With a fixed zone five hours behind UTC, local time is UTC minus five hours.
TEST_F(ClockTest, SystemLocalTimeFollowsTheZone) {
    setenv("TZ", "EST5", 1);
    tzset();
    auto& clock = system_clock();
    // UTC is read on both sides of the local reading, so the local time must fall between the two
    // even if a second ticks over meanwhile. Both are floored because the local time is compared
    // in whole seconds.
    const auto utc_before = floor<seconds>(clock.utc_now()).time_since_epoch().count();
    const auto local = clock.local_now();
    const auto utc_after = floor<seconds>(clock.utc_now()).time_since_epoch().count();
    // The zone applies to the whole process, so it is taken back before the checks.
    unsetenv("TZ");
    tzset();
    const auto local_as_utc = local.time.seconds_since_epoch() + 5 * 3600;
    EXPECT_GE(local_as_utc, utc_before);
    EXPECT_LE(local_as_utc, utc_after);
    EXPECT_GE(local.microseconds, 0);
    EXPECT_LT(local.microseconds, 1000000);
}

TEST_F(ClockTest, FakeClockMovesOnlyWhenTold) {
    test::FakeClock clock;
    const auto utc = clock.utc_now();
    const auto mono = clock.monotonic_now();
    EXPECT_EQ(clock.local_now().to_iso_string(), "2024-01-01T00:00:00");
    EXPECT_EQ(clock.utc_now(), utc);

    clock.set_local(LocalDateTime{*ChatTime::parse("2024-12-31T23:59:59"), 900000});
    // 0.900 s and 0.250 s make 1.150 s, which carries through to the year.
    clock.advance(milliseconds(250));
    EXPECT_EQ(clock.local_now().to_iso_string(), "2025-01-01T00:00:00.150000");
    EXPECT_EQ(clock.utc_now() - utc, milliseconds(250));
    EXPECT_EQ(clock.monotonic_now() - mono, milliseconds(250));

    // Going back 200 ms from .150 has to borrow from the seconds and returns to the old year.
    clock.advance(milliseconds(-200));
    EXPECT_EQ(clock.local_now().to_iso_string(), "2024-12-31T23:59:59.950000");

    clock.set_utc(system_clock::time_point(seconds(5)));
    EXPECT_EQ(format_utc_iso(clock.utc_now()), "1970-01-01T00:00:05.000000Z");
}

}  // namespace
}  // namespace vardant
