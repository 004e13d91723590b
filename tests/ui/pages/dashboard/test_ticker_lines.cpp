// One ticker line: labels, badges, the shortening of names to their column.
#include <gtest/gtest.h>

#include "client/core/unicode_text.h"
#include "client/ui/pages/dashboard/ticker_lines.h"

namespace vardant::ui {
namespace {

// Every code point 10 px wide, "…" 10 px too.
int fixed_width(std::string_view text) { return 10 * static_cast<int>(count_code_points(text)); }

// The measuring function is passed in, so the widths here are exact and depend on no font.
TEST(TickerLines, ShorteningByCodePoints) {
    struct Case {
        const char* text;
        int width;
        const char* expected;
    };
    // At 10 px a character, 40 px hold four, so "abcdef" keeps three and the ellipsis. The umlauts
    // take two bytes each in UTF-8: 25 px hold one of them and the ellipsis, and a cut by bytes
    // could split a character. In 15 px not even one letter fits beside the ellipsis.
    const std::vector<Case> cases{
        {"abcd", 40, "abcd"},                        // fits exactly
        {"abcdef", 40, "abc\u2026"},                 // longest beginning with the ellipsis
        {"\u00e4\u00f6\u00fc", 25, "\u00e4\u2026"},  // never inside a character
        {"abcd", 20, "a\u2026"},                     // one character
        {"abcd", 15, "\u2026"},                      // none fits: the ellipsis alone
        {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shorten_to_width(c.text, c.width, fixed_width), c.expected) << c.text;
    EXPECT_EQ(player_width(1000), 248);
    EXPECT_EQ(target_width(1000), 324);
}

TEST(TickerLines, GlobalLineShowsLabelValueAndOneBadge) {
    notifications::GlobalFacts global;
    global.global_type = "deposit";
    // Markup in a name must come out as text, so it is escaped in the line.
    global.player_name = "<b>x</b>";
    global.target_name = "Lysterium & Stone";
    global.value = 120.5;
    global.value_unit = "PED";
    // With both flags set the ATH badge wins and HoF is left out.
    global.is_hof = true;
    global.is_ath = true;
    // At this width both names fit their columns, the longer needing 170 px, so they appear
    // unshortened.
    const std::string line = global_line(global, 2000, fixed_width);
    EXPECT_NE(line.find(">Mine</td>"), std::string::npos) << line;
    EXPECT_NE(line.find("color:#fbbf24"), std::string::npos);
    EXPECT_NE(line.find(">&lt;b&gt;x&lt;/b&gt;</td>"), std::string::npos);
    EXPECT_NE(line.find(">Lysterium &amp; Stone</td>"), std::string::npos);
    EXPECT_NE(line.find(">120.50 PED</td>"), std::string::npos);
    EXPECT_NE(line.find(">ATH</b>"), std::string::npos);
    EXPECT_EQ(line.find("HoF"), std::string::npos);

    // Both kill types share one label, and types without a label of their own get "?".
    for (const char* kind :
         {"discovery", "tier", "examine", "pvp", "kill", "team_kill", "craft", "rare_item"}) {
        global.global_type = kind;
        const std::string expected = std::string_view(kind) == "kill" || std::string_view(kind) == "team_kill"
                                         ? "Hunt"
                                     : std::string_view(kind) == "craft"     ? "Craft"
                                     : std::string_view(kind) == "rare_item" ? "Rare"
                                                                             : "?";
        EXPECT_EQ(global_label(kind).text, expected) << kind;
    }
}

TEST(TickerLines, TradeLineEscapesChannelAndSender) {
    // Channel and sender stand inside the coloured span, so their special characters are escaped;
    // the message follows after the span.
    EXPECT_EQ(trade_line("#calypso <trade>", "A&B", "msg"),
              "<span style=\"color:#60b0ff\">[#calypso &lt;trade&gt;:A&amp;B]</span> msg");
}

}  // namespace
}  // namespace vardant::ui
