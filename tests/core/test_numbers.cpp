/*
 * Pins down the text form of numbers: shortest, fixed and grouped formatting, and the parsers that
 * read text back. The formatters are checked against exact strings, including signed zeros,
 * non-finite values and the limits of double and int64_t. Shortest text must parse back to the
 * same bits, and round_to must agree with fixed formatting followed by parsing. The parsers report
 * bad input as an empty optional, while a negative number of decimals throws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "client/core/numbers.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

class NumbersTest : public ::testing::Test {
    test::ScopedHome home_;
};

TEST_F(NumbersTest, FormatShortestSwitchesNotationAtTheExponentLimits) {
    struct Case {
        double value;
        const char* expected;
    };
    // Positional notation covers 0.0001 up to 1e15; 1e-05 and 1e16 already use an exponent of at
    // least two digits. Whole values get ".0" so they still read as reals. 9007199254740993 is
    // 2^53 + 1, which no double can hold, so the literal itself becomes ...992 before formatting.
    const Case cases[] = {
        {1.0, "1.0"},
        {0.85, "0.85"},
        {-2.0, "-2.0"},
        {123.456, "123.456"},
        {100000.0, "100000.0"},
        {12345678.9, "12345678.9"},
        {1e15, "1000000000000000.0"},
        {9007199254740993.0, "9007199254740992.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e-05, "1e-05"},
        {-2.5e-07, "-2.5e-07"},
        {5e-324, "5e-324"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_shortest(c.value), c.expected) << c.expected;
}

// Every finite double must come back bit for bit from its shortest text.
TEST_F(NumbersTest, FormatShortestRoundTripsThroughParseDouble) {
    // The fixed seed gives the same values on every run, so a failure can be reproduced.
    std::mt19937_64 random(20240101);
    for (int i = 0; i < 20000; ++i) {
        double value;
        const uint64_t bits = random();
        // Random bits, rather than random values, spread the samples over all exponents,
        // subnormals included.
        std::memcpy(&value, &bits, sizeof value);
        // Bit patterns with all exponent bits set are infinities or NaNs, about one in 2048, and
        // their texts are not meant to round-trip here.
        if (!std::isfinite(value)) continue;
        const std::string text = format_shortest(value);
        const auto parsed = parse_double(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        // Compares bytes because == treats -0.0 and 0.0 as equal and would hide a lost sign.
        ASSERT_EQ(std::memcmp(&*parsed, &value, sizeof value), 0) << text;
        ASSERT_NE(text.find_first_of(".e"), std::string::npos)
            << "a real must not read as an integer: " << text;
    }
}

TEST_F(NumbersTest, FormatFixedRoundsCorrectlyWithTiesToEven) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding works on the exact binary value, not on the decimal literal. 0.125 and 0.375 are
    // exact ties, while 1.005 is stored slightly below its tie and gives 1.00. A negative value
    // that rounds to zero keeps its sign. The largest double needs 309 digits before the point, so
    // no short fixed buffer would do.
    const Case cases[] = {
        {0.125, 2, "0.12"},  // exact tie, down to even
        {0.375, 2, "0.38"},  // exact tie, up to even
        {2.675, 2, "2.67"},  // just below the tie in binary
        {1.005, 2, "1.00"},
        {0.5, 0, "0"},
        {1.5, 0, "2"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.125, 2, "-0.12"},
        {-0.001, 2, "-0.00"},
        {123.456, 0, "123"},
        {0.1, 20, "0.10000000000000000555"},
        {1e20, 1, "100000000000000000000.0"},
        {std::numeric_limits<double>::max(), 0,
         "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558"
         "632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245"
         "490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168"
         "738177180919299881250404026184124858368"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_fixed(c.value, c.decimals), c.expected) << c.expected;
    // The zero, the point and 400 decimals make 402 characters.
    EXPECT_EQ(format_fixed(0.5, 400).size(), 402u);
}

TEST_F(NumbersTest, FormatFixedRejectsNegativePlaces) {
    EXPECT_THROW(format_fixed(1.0, -1), std::invalid_argument);
}

TEST_F(NumbersTest, RoundToIsFormatFixedParsedBack) {
    EXPECT_EQ(round_to(2.675, 2), 2.67);
    EXPECT_EQ(round_to(0.125, 2), 0.12);
    EXPECT_EQ(round_to(3.5, 0), 4.0);
    EXPECT_EQ(round_to(2.5, 0), 2.0);
    // -1.25 is an exact tie, so it goes to the even digit, -1.2, and not away from zero.
    EXPECT_EQ(round_to(-1.25, 1), -1.2);
    // NaN never equals itself, so it needs isnan; infinity can be compared directly.
    EXPECT_TRUE(std::isnan(round_to(std::numeric_limits<double>::quiet_NaN(), 2)));
    EXPECT_EQ(round_to(std::numeric_limits<double>::infinity(), 2), std::numeric_limits<double>::infinity());
}

TEST_F(NumbersTest, ParseDoubleTakesOnlyTheWholeText) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // Spaces on either side, a decimal comma and trailing letters all make the whole text invalid.
    // 1e400 is too large for a double and gives no value rather than infinity, while the smallest
    // subnormal, 5e-324, is accepted.
    const Case cases[] = {
        {"1.5", 1.5},          {"-0.25", -0.25},       {"1e3", 1000.0},       {"100000.0", 100000.0},
        {"5e-324", 5e-324},    {"", std::nullopt},     {" 1", std::nullopt},  {"1 ", std::nullopt},
        {"1,5", std::nullopt}, {"1.5x", std::nullopt}, {"abc", std::nullopt}, {"1e400", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_double(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(NumbersTest, ParseIntTakesOnlyTheWholeTextInRange) {
    struct Case {
        const char* text;
        std::optional<int64_t> expected;
    };
    // Both ends of the int64_t range parse, and one above the maximum gives no value instead of
    // wrapping. "1.0" is refused although its value is whole.
    const Case cases[] = {
        {"42", 42},
        {"-7", -7},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {" 1", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_int(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(NumbersTest, FormatGroupedSeparatesThousandsOfWholeAndFixedNumbers) {
    EXPECT_EQ(format_grouped(int64_t{0}), "0");
    EXPECT_EQ(format_grouped(int64_t{999}), "999");
    EXPECT_EQ(format_grouped(int64_t{1000}), "1,000");
    EXPECT_EQ(format_grouped(int64_t{-1234567}), "-1,234,567");
    // The magnitude of the minimum does not fit in int64_t, so grouping cannot simply negate the
    // value first.
    EXPECT_EQ(format_grouped(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808");
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Separators belong to the whole part of the rounded number: 123456.789 at one decimal becomes
    // 123456.8, then 123,456.8. The minus sign is not counted as a digit, so -999.99 gets no
    // comma, and decimals are never grouped.
    const Case cases[] = {
        {1234.5, 2, "1,234.50"}, {-999.994, 2, "-999.99"},     {-1000.0, 0, "-1,000"},
        {0.001, 4, "0.0010"},    {123456.789, 1, "123,456.8"}, {std::nan(""), 2, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_grouped(c.value, c.decimals), c.expected) << c.expected;
}

}  // namespace
}  // namespace vardant
