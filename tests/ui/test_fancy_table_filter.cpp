// Column filters: the operator syntax on fancy_sort, and the filter strip of
// the widget.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_sort.h"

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

struct FilterFixture {
    FilterFixture() {
        items = std::make_shared<const Json>(Json::parse(kItems));
        columns = {ColumnDef{.key = "name", .header = "Name"}, ColumnDef{.key = "value", .header = "Value"}};
        cache = build_fancy_cache(items, columns);
        for (int i = 0; i < static_cast<int>(items->size()); ++i) item_order.push_back(i);
    }

    std::vector<int> filtered(const std::vector<QString>& filters) const {
        return fancy_filtered_order(*cache.rows, item_order, filters);
    }

    FancyItems items;
    std::vector<ColumnDef> columns;
    FancyCache cache;
    std::vector<int> item_order;
};

TEST(FancyFilter, OneFilterKeepsTheRowsItAccepts) {
    struct Case {
        int column;
        const char* text;
        std::vector<int> expected;
    };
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
        std::vector<QString> filters(2);
        filters[static_cast<size_t>(c.column)] = QString::fromUtf8(c.text);
        EXPECT_EQ(fixture.filtered(filters), c.expected) << "column " << c.column << " filter '" << c.text << "'";
    }
}

TEST(FancyFilter, FiltersAreAndedInTheGivenOrder) {
    const FilterFixture fixture;
    const std::vector<int> sorted{7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {"sword", ">6"}), (std::vector<int>{0}));
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {"!sword", ">0"}), (std::vector<int>{6, 5, 4}));
    // The order is a copy when every filter is blank.
    EXPECT_EQ(fancy_filtered_order(*fixture.cache.rows, sorted, {" ", ""}), sorted);
}

TEST(FancyFilter, FilterBeyondAShortRowIsSkippedForThatRow) {
    FilterFixture fixture;
    auto rows = *fixture.cache.rows;
    rows[2].resize(1);  // "Short Sword" has no value cell
    EXPECT_EQ(fancy_filtered_order(rows, fixture.item_order, {"", ">5"}), (std::vector<int>{0, 2, 4, 6}));
}

TEST(FancyFilter, SingleCellTestMatchesTheOrderedFilter) {
    EXPECT_TRUE(matches_filter(Json(7), "7", ">5"));
    EXPECT_FALSE(matches_filter(Json(), "", ">5"));
    EXPECT_FALSE(matches_filter(Json("9"), "9", ">5"));
    EXPECT_TRUE(matches_filter(Json(), "", "   "));
    EXPECT_TRUE(matches_filter(Json(), "Long Sword", "SWORD"));
}

}  // namespace
}  // namespace vardant::ui
