// Trade messages as ticker HTML: waypoints, item links, the site's slugs.
#include <gtest/gtest.h>

#include "client/ui/pages/dashboard/trade_format.h"

namespace vardant::ui {
namespace {

// No slash at the end, as the paths are added with their own.
constexpr char kTradeSite[] = "https://site.test";

// Puts both parts in unchanged, so the cases below must write addresses already encoded and shown
// text already escaped. The style has to match the formatter's letter for letter.
std::string anchor(const std::string& target, const std::string& shown) {
    return "<a href=\"" + target + "\" style=\"color:#60b0ff;text-decoration:underline\">" + shown + "</a>";
}

TEST(TradeFormat, BracketedPartsBecomeTheirLinks) {
    // "X" is found for "[X (M)]" once the gender tag is off. "Strongbox" is a type without a path,
    // so "[Odd Thing]" falls back to a search although the item is known.
    const ItemLookup items{{"Some Item (L)", "Weapon"}, {"X", "Armor"}, {"Odd Thing", "Strongbox"}};
    struct Case {
        const char* message;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"WTS [Calypso, 612, 754, 110, Waypoint] now",
         "WTS " + anchor("wp:Calypso, 612, 754, 110, Waypoint", "[Calypso, 612, 754, 110, Waypoint]") +
             " now"},
        {"[X (M)]", anchor("https://site.test/items/armors/X", "[X (M)]")},
        {"[Some Item (L)]", anchor("https://site.test/items/weapons/Some~Item~%28L%29", "[Some Item (L)]")},
        {"[Nothing Known]", anchor("https://site.test/search?q=Nothing%20Known", "[Nothing Known]")},
        {"[Odd Thing]", anchor("https://site.test/search?q=Odd%20Thing", "[Odd Thing]")},
        {"[a/b & <c>]", anchor("https://site.test/search?q=a/b%20%26%20%3Cc%3E", "[a/b &amp; &lt;c&gt;]")},
        // Not a waypoint: only two numbers, or words after "Waypoint".
        {"[Calypso, 1, 2, Waypoint]", anchor("https://site.test/search?q=Calypso%2C%201%2C%202%2C%20Waypoint",
                                             "[Calypso, 1, 2, Waypoint]")},
        {"<b>[]</b> 'q' [", "&lt;b&gt;[]&lt;/b&gt; &#x27;q&#x27; ["},
        {"[a [X]", anchor("https://site.test/search?q=a%20%5BX", "[a [X]")},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_trade_message(c.message, kTradeSite, items), c.expected) << c.message;
}

TEST(TradeFormat, GenderTagsSlugsAndElision) {
    EXPECT_EQ(strip_gender("X (M)"), "X");
    // Only the gender goes from a combined tag; the L stays.
    EXPECT_EQ(strip_gender("X (F,L)"), "X (L)");
    EXPECT_EQ(strip_gender("X (F) "), "X");
    // Null means there was no gender tag to remove, which differs from an unchanged name. A tag
    // counts only at the end, give or take blanks.
    EXPECT_EQ(strip_gender("X (L)"), std::nullopt);
    EXPECT_EQ(strip_gender("X (M) Y"), std::nullopt);

    // A blank becomes "~", so a real "~" is encoded twice, to %7E and then %257E, to stay
    // distinct.
    EXPECT_EQ(encode_slug("A~B C"), "A%257EB~C");
    EXPECT_EQ(encode_slug(".."), "%2E%2E");
    EXPECT_EQ(encode_slug("Ärm"), "%C3%84rm");
    EXPECT_EQ(encode_search("a/b ~.x"), "a/b%20~.x");

    EXPECT_EQ(elide("abc", 3), "abc");
    // The ellipsis counts towards the limit: 3 leaves two letters and the mark.
    EXPECT_EQ(elide("abcd", 3), "ab\u2026");
    // Four letters of two bytes each; the limit counts characters, not bytes.
    EXPECT_EQ(elide("\u00e4\u00f6\u00fc\u00df", 3), "\u00e4\u00f6\u2026");
    EXPECT_EQ(type_path("MiscTool"), "items/tools/misctools");
    EXPECT_EQ(type_path("Strongbox"), std::nullopt);
}

}  // namespace
}  // namespace vardant::ui
