/*
 * Runs the JSON writer, fixed formatting, rounding and double parsing while both the C and the C++
 * global locale are German, and expects the decimal point to survive in each.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <string>

#include "client/core/json.h"
#include "client/core/numbers.h"
#include "tests/core/json_writer_cases.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

// A Qt application switches to the user's locale; a German one writes decimal
// commas through every locale-aware formatter.
class GermanLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null for a locale the system lacks. The skip then leaves previous_ as
        // constructed, a copy of the global locale, so TearDown still restores the right one.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (the setup script generates it)";
        }
        previous_ = std::locale::global(std::locale("de_DE.UTF-8"));
        ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    }
    void TearDown() override {
        std::locale::global(previous_);
        std::setlocale(LC_ALL, "C");
    }

private:
    test::ScopedHome home_;
    std::locale previous_;
};

TEST_F(GermanLocaleTest, JsonWriterIsUnchanged) {
    for (const auto& c : test::json_writer_cases()) EXPECT_EQ(write_json(c.input), c.expected) << c.name;
}

TEST_F(GermanLocaleTest, FixedFormattingAndRoundingAreUnchanged) {
    struct Case {
        double value;
        int decimals;
        const char* text;
        double rounded;
    };
    // 0.125 is an exact tie and goes to the even 0.12; 2.675 is stored slightly below the tie and
    // gives 2.67.
    const Case cases[] = {
        {0.125, 2, "0.12", 0.12},
        {2.675, 2, "2.67", 2.67},
        {0.5, 0, "0", 0.0},
        {3.5, 0, "4", 4.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.decimals), c.text);
        EXPECT_EQ(round_to(c.value, c.decimals), c.rounded) << c.text;
    }
    EXPECT_EQ(parse_double("0.5"), 0.5);
    // The comma is refused even though it is the current locale's decimal separator.
    EXPECT_EQ(parse_double("0,5"), std::nullopt);
}

}  // namespace
}  // namespace vardant
