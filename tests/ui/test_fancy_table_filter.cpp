// Column filters: the operator syntax on fancy_sort, and the filter strip of
// the widget.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/ui/widgets/fancy_sort.h"
#include "tests/ui/fancy_table_host.h"

namespace vardant::ui {
namespace {

// Column 0 "name" (display texts), column 1 "value" (raw values).
const char* const kItems = R"([
    {"name": "Sword", "value": 10},
    {"name": "sword", "value": 5},
    {"name": "Short Sword", "value": null},
    {"name": "Axe", "value": "text"},
    {"name": "", "value": 5.5},
    {"name": null, "value": true},
    {"name": "a > b", "value": 6},
    {"name": "ÄPFEL", "value": -1}
])";

// Builds the cache once from kItems and runs filters over it without a widget. Items are named by
// their index in kItems: 0 is "Sword" with 10, 7 is "ÄPFEL" with -1.
struct FilterFixture {
    FilterFixture() {
        items = std::make_shared<const Json>(Json::parse(kItems));
        columns = {ColumnDef{.key = "name", .header = "Name"}, ColumnDef{.key = "value", .header = "Value"}};
        cache = build_fancy_cache(items, columns);
        // The unsorted order 0 to 7. Filtering takes an order and returns the part of it that
        // passes, so expected lists in the tests are in this order too.
        for (int i = 0; i < static_cast<int>(items->size()); ++i) item_order.push_back(i);
    }

    // Passes no cell map, so filter i reads cell i of the cache.
    std::vector<int> filtered(const std::vector<QString>& filters) const {
        return fancy_filtered_order(*cache.rows, item_order, filters);
    }

    FancyItems items;
    std::vector<ColumnDef> columns;
    FancyCache cache;
    std::vector<int> item_order;
};

TEST(FancyFilter, OneFilterKeepsTheRowsItAccepts) {
    // Each case sets one filter and lists the item indices that remain. A true value compares as
    // 1, so "<=1" keeps items 5 and 7. "=5" compares the whole text and leaves out 5.5, while
    // "!sword" drops any text containing the word, "Short Sword" included. A lone ">" is searched
    // as plain text and finds "a > b", whereas ">=" counts as a comparison without a number.
    struct Case {
        int column;
        const char* text;
        std::vector<int> expected;
    };
    // The result of a filter without effect: even null and text values stay, which a working
    // comparison would drop.
    const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7};
    const Case cases[] = {
        // Comparisons read the raw value; null and texts never pass.
        {1, ">5", {0, 4, 6}},
        {1, "> 5", {0, 4, 6}},
        {1, " >5 ", {0, 4, 6}},
        {1, ">=+5", {0, 1, 4, 6}},
        {1, "<1e1", {1, 4, 5, 6, 7}},
        {1, "<=1", {5, 7}},
        {1, "<0", {7}},
        {1, ">inf", {}},
        {1, "<inf", {0, 1, 4, 5, 6, 7}},
        {1, "<1_000", all},  // no separators: not a number, no effect
        // A comparison without a number has no effect.
        {1, ">abc", all},
        {1, ">=", all},
        {1, "   ", all},
        {1, "", all},
        // "=" and "!" and plain text read the display text, ignoring case.
        {1, "=5", {1}},
        {1, "=5.5", {4}},
        {1, "=true", {5}},
        {0, ">", {6}},
        {0, "=sword", {0, 1}},
        {0, "= SWORD ", {0, 1}},
        {0, "!sword", {3, 4, 5, 6, 7}},
        {0, "Sword", {0, 1, 2}},
        {0, "sWoRd", {0, 1, 2}},
        {0, "äpfel", {7}},
        {0, "!", {}},  // plain text: no name holds "!"
        {0, "=", {}},
    };
    const FilterFixture fixture;
    for (const auto& c : cases) {
        // The other column's filter stays an empty QString, which lets every row pass.
        std::vector<QString> filters(2);
        filters[static_cast<size_t>(c.column)] = QString::fromUtf8(c.text);
        EXPECT_EQ(fixture.filtered(filters), c.expected)
            << "column " << c.column << " filter '" << c.text << "'";
    }
}

TEST(FancyFilter, FiltersAreAndedInTheGivenOrder) {
    const FilterFixture fixture;
    // Descending, so a result that fell back to item order would be noticed. "!sword" leaves 7, 6,
    // 5, 4, 3 and ">0" then drops -1 and the text, giving 6, 5, 4.
    const std::vector<int> sorted{7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {"sword", ">6"}), (std::vector<int>{0}));
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {"!sword", ">0"}),
              (std::vector<int>{6, 5, 4}));
    // The order is a copy when every filter is blank.
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {" ", ""}), sorted);
}

TEST(FancyFilter, FilterOnACellBeyondTheCacheIsSkipped) {
    // Items 1 and 2 have the values 5 and null. They would fail ">5" on cell 1, so their presence
    // in the first result shows that the filter was skipped and not read from another cell.
    FilterFixture fixture;
    // Column 1 reads cell 2, which the two-column cache does not have.
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, fixture.item_order, {"sword", ">5"}, {0, 2}),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, fixture.item_order, {"", ">5"}, {0, 1}),
              (std::vector<int>{0, 4, 6}));
}

TEST(FancyFilter, SingleCellTestMatchesTheOrderedFilter) {
    // The arguments are the raw value, the display text and the filter. The text "9" fails ">5"
    // although it looks like a number, because a comparison goes by the type of the raw value.
    EXPECT_TRUE(matches_filter(Json(7), "7", ">5"));
    EXPECT_FALSE(matches_filter(Json(), "", ">5"));
    EXPECT_FALSE(matches_filter(Json("9"), "9", ">5"));
    EXPECT_TRUE(matches_filter(Json(), "", "   "));
    EXPECT_TRUE(matches_filter(Json(), "Long Sword", "SWORD"));
}

// The cache hands the filter its UTF-8 texts; every filter answers for them
// as for the same text as a QString, whatever the script, case or length.
TEST(FancyFilter, Utf8TextsFilterAsTheirQStrings) {
    // The texts include characters whose lower case is special, lengths of 256, 257 and 301 with
    // the match for "x" at the very end, an embedded NUL, which needs the explicit length, and
    // bytes that are not valid UTF-8.
    const std::string texts[] = {"Sword",
                                 "SWORD of Kings",
                                 "",
                                 "K-9",
                                 "\u212Aelvin" /* Kelvin sign, lower-cases to k */,
                                 "Äpfel",
                                 "\u0130stanbul",
                                 std::string(300, 'A') + "x",
                                 "a > b",
                                 "ÄPFEL sword",
                                 std::string(255, 'a') + "X",
                                 std::string(256, 'a') + "X",
                                 std::string("sw\0ord", 6),
                                 "SW\xffORD \xc3"};
    const char* const filters[] = {"sword", "=sword", "!sword", "k", "kelvin", "=kelvin", "äpfel", "!äpfel",
                                   "=",     "a",      "x",      "i", "İ",      ">5",      "=k-9",  "ord"};
    for (const char* text : filters) {
        // One filter object answers for both text forms, so any difference lies in how accepts
        // treats the text. No number is passed, as the display texts are what is compared here.
        const CellFilter filter(QString::fromUtf8(text));
        for (const std::string& display : texts) {
            EXPECT_EQ(filter.accepts(std::nullopt, std::string_view(display)),
                      filter.accepts(std::nullopt, QString::fromStdString(display)))
                << "filter '" << text << "' on '" << display.substr(0, 20) << "'";
        }
    }
}

// Widget: the filter strip.

using test::column;
using test::items_from;
using test::TableHost;

const char* const kSixRows = R"([
    {"name": "Sword", "value": 10}, {"name": "sword", "value": 5}, {"name": "Short Sword", "value": 7},
    {"name": "Axe", "value": 8}, {"name": "", "value": 1}, {"name": null, "value": 2}
])";

TEST(FancyTableFilterStrip, FiltersAreAndedInSortOrderAndSurviveAHeaderClick) {
    // Clicking "value" twice turns ascending into descending: 10, 8, 7, 5, 2, 1. "sword" and ">6"
    // then leave the values 10 and 7, items 0 and 2 in that order.
    TableHost host({column("name"), column("value")});
    host.show_items(items_from(kSixRows));
    host.click_header(1);
    host.click_header(1);  // value descending
    ASSERT_TRUE(host.type_filter(0, "sword"));
    ASSERT_TRUE(host.type_filter(1, ">6"));
    EXPECT_EQ(host.item_indices(), (std::vector<int>{0, 2}));
    EXPECT_EQ(host.table->count_label()->text(), "2 / 6 items");
    host.click_header(0);  // name ascending
    // The same two items in name order, "Short Sword" before "Sword". The sort changed but neither
    // filter was lost.
    EXPECT_EQ(host.item_indices(), (std::vector<int>{2, 0}));
    EXPECT_EQ(host.table->filter_boxes()[1]->text(), ">6");

    // Replaces the text in the same box; with no row left the table must name the filters as the
    // reason, not missing data.
    ASSERT_TRUE(host.type_filter(1, ">100"));
    EXPECT_EQ(host.table->display_count(), 0);
    EXPECT_EQ(host.table->count_label()->text(), "0 / 6 items");
    EXPECT_TRUE(host.table->empty_label()->isVisibleTo(host.table));
    EXPECT_EQ(host.table->empty_label()->text(), "No results matching filters");
}

TEST(FancyTableFilterStrip, BoxesOfColumnsThatMayNotFilterAreDisabled) {
    ColumnDef fixed = column("value");
    // Switches off filtering for this column alone. Its box remains in place, disabled and without
    // a placeholder, so the boxes still line up with the columns.
    fixed.searchable = false;
    TableHost host({column("name"), fixed});
    host.show_items(items_from(kSixRows));
    EXPECT_TRUE(host.table->filter_boxes()[0]->isEnabled());
    EXPECT_EQ(host.table->filter_boxes()[0]->placeholderText(), "Filter...");
    EXPECT_FALSE(host.table->filter_boxes()[1]->isEnabled());
    EXPECT_EQ(host.table->filter_boxes()[1]->placeholderText(), "");

    FancyTableOptions options;
    // Switches it off for the whole table: the strip is hidden, yet its boxes exist and must be
    // disabled as well.
    options.searchable = false;
    TableHost unsearchable({column("name"), column("value")}, options);
    unsearchable.show_items(items_from(kSixRows));
    EXPECT_FALSE(unsearchable.table->filter_strip()->isVisibleTo(unsearchable.table));
    for (QLineEdit* box : unsearchable.table->filter_boxes()) EXPECT_FALSE(box->isEnabled());
}

TEST(FancyTableFilterStrip, AResizeKeepsTheFilterTextAndTheFilteredRows) {
    TableHost host({column("name"), column("value")}, {}, 1300);
    host.show_items(items_from(kSixRows));
    ASSERT_TRUE(host.type_filter(0, "=sword"));
    // Kept only to compare addresses. The resize replaces the boxes, so this pointer must not be
    // dereferenced afterwards.
    const QLineEdit* before = host.table->filter_boxes()[0];
    host.resize(1400);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits for both the new width and the new box; the width alone could be reached
            // before the strip is rebuilt.
            return host.table->body()->viewport()->width() == 1400 && host.table->filter_boxes()[0] != before;
        },
        5000));
    EXPECT_EQ(host.table->filter_boxes()[0]->text(), "=sword");
    EXPECT_EQ(host.item_indices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(host.table->count_label()->text(), "2 / 6 items");
}

TEST(FancyTableFilterStrip, TypingWhileLoadingShowsNoRows) {
    TableHost host({column("name"), column("value")});
    host.show_items(items_from(kSixRows));
    // Neither typing nor sorting may bring the old rows back while loading, and the labels must
    // not turn into a count or the text for no matches.
    host.table->set_loading();
    ASSERT_TRUE(host.type_filter(0, "sword"));
    host.click_header(0);
    EXPECT_TRUE(host.visible_rows().empty());
    EXPECT_EQ(host.table->count_label()->text(), "Loading...");
    EXPECT_EQ(host.table->empty_label()->text(), "Loading...");
}

}  // namespace
}  // namespace vardant::ui
