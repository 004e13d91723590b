#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QLabel>
#include <QString>
#include <nlohmann/json.hpp>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/shell/search_popup.h"

namespace vardant::ui {
namespace {

struct ScoreCase {
    std::string name;
    std::string query;
    int expected;
};

TEST(SearchScore, ScoresNamesAsTheSiteRanksThem) {
    const std::string long_name(901, 'x');
    const std::vector<ScoreCase> cases = {
        {"Long Blade", "long blade", 1000},
        {"Long Blade", "long", 890},                  // prefix: 900 - 10
        {"Long Blade", "blade", 785},                 // second word: 800 - 5 - 10
        {"Long Blade", "ong", 689},                   // inside: 700 - 1 - 10
        {"Long Blade", "blade long", 745},            // both words, reordered
        {"Long Blade", "blad lon", 721},              // both word prefixes
        {"Long Blade", "blade zzz", 620},             // half the words
        {"Long Blade", "bl x", 606},                  // 606.5 rounds to even
        {"Long Blade", "lobl", 464},                  // subsequence with word starts
        {"Long Blade", "lgbd", 442},                  // subsequence at the widest spread allowed
        {"Arctic Long Blade, Mk 2", "long mk", 738},  // 738.5 rounds to even; "," splits name words
        {"Long Blade", "  LONG  ", 890},              // query trimmed, both sides lower-cased
        {"", "a", 0},
        {"a", "  ", 0},
        {"a", "", 0},
        {"abc" + long_name.substr(3), "abc", -1},  // 900 - 901: no match
        {"Long Blade", "lbd", 0},                  // scattered, shorter than 4
        {"Long Blade", "blade qqq zzz", 0},        // one word of three matches
        {"Long Blade", "lgbdx", 0},                // a character never found
        {"Ünïcode Blade", "ünï", 887},             // 900 - 13 code points, not bytes
        {"ÜNÏCODE BLADE", "ünï", 887},             // lower-cased beyond ASCII
        {"Long\u00a0Blade", "blade", 785},         // no-break space separates words
        {"Long Blade", "long\u3000blade", 745},    // ideographic space splits query words
        // One long word: the exact name keeps its 1000, and a near miss scores
        // above it (the ranked lists put the exact name first all the same).
        {"abcdefghijklmno", "abcdefghijklmno", 1000},
        {"abcdefghijklmnxo", "abcdefghijklmno", 1425},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40) + " / " + c.query);
        EXPECT_EQ(score_search(c.name, c.query), c.expected);
        EXPECT_EQ(score_search(QString::fromStdString(c.name), QString::fromStdString(c.query)), c.expected);
    }
}

TEST(SearchScore, LongQueriesMatchPartlyOnlyWhenAlmostComplete) {
    const std::string name = "abcdefghijklmnopqrst";
    // 20 of 21 characters in one run from the start: 100 + trunc(2130 * 20 / 21).
    EXPECT_EQ(score_search(name, "abcdefghijklmnopqrstx"), 2128);
    // 19 of 21 is below 0.95; 4 of 5 below it too.
    EXPECT_EQ(score_search(name, "abcdefghijklmnopqrsxx"), 0);
    EXPECT_EQ(score_search(std::string("abcd"), std::string("abcdx")), 0);
}

TEST(SearchScore, WordPairsRankExactThenPrefixThenInsideThenScattered) {
    const std::vector<std::tuple<std::u32string, std::u32string, int>> cases = {
        {U"blade", U"blade", 100},
        {U"blade", U"bla", 83},
        {U"bladesmithingtools", U"bl", 70},  // length difference capped at 15
        {U"blade", U"lad", 60},
        {U"blade", U"bde", 30},
        {U"blade", U"bd", 0},  // too short to count scattered
        {U"blade", U"xyz", 0},
    };
    for (const auto& [name_word, query_word, expected] : cases) {
        EXPECT_EQ(score_word_pair(name_word, query_word), expected);
    }
}

// A long one-word query scores a near miss above the name itself, so every
// list ranked by score must put an exact name (case aside) first on its own.
TEST(SearchRanking, AnExactNameComesBeforeEveryOtherResult) {
    const std::string query = "  ABCDEFGHIJKLMNO ";
    const std::vector<std::string> names = {"abcdefghijklmnxo", "Abcdefghijklmno", "abcdefghijklmnoz"};
    EXPECT_GT(score_search(names[0], query), score_search(names[1], query));
    EXPECT_FALSE(is_exact_name(names[0], query));
    EXPECT_TRUE(is_exact_name(names[1], query));
    EXPECT_FALSE(is_exact_name("", ""));

    // The suggestion field.
    EXPECT_EQ(rank_suggestions(names, {16, 15, 16}, query), (std::vector<std::size_t>{1, 0, 2}));

    // The title bar's (and the in-game search bar's) hits, and the popup's groups.
    const Json hits = Json::parse(R"([{"Name": "abcdefghijklmnxo", "Type": "Weapon"},
                                      {"Name": "abcdefghijklmnoz", "Type": "Weapon"},
                                      {"Name": "Abcdefghijklmno", "Type": "Mob"},
                                      {"Type": "Mob"}])");
    const Json ranked = rank_by_name(hits, query);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0]["Name"], "Abcdefghijklmno");
    EXPECT_EQ(ranked[0]["_score"], 1000);
    EXPECT_EQ(ranked[1]["Name"], "abcdefghijklmnxo");
    EXPECT_EQ(ranked[1]["_score"], 1425);
    EXPECT_EQ(ranked[2]["Name"], "abcdefghijklmnoz");

    SearchResultsPopup popup;
    popup.set_results(ranked, QString::fromStdString(query));
    QStringList headers;
    for (const QLabel* label : popup.findChildren<QLabel*>(QStringLiteral("searchGroupHeader")))
        headers.append(label->text());
    EXPECT_EQ(headers, (QStringList{"Mob", "Weapon"})) << "the exact name's group first, though 1000 < 1425";
    EXPECT_EQ(popup.flat_results_.front()["Name"], "Abcdefghijklmno");
}

}  // namespace
}  // namespace vardant::ui
