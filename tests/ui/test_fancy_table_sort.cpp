// Sorting of the table: the pure order of fancy_sort, and the header-click
// cycle of the widget.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_sort.h"
#include "tests/support/ui/image_colors.h"
#include "tests/ui/fancy_table_host.h"

namespace vardant::ui {
namespace {

// Items with one column "k" holding the given keys.
struct KeyFixture {
    // An item's index equals the position of its key in the list, so the expected orders in the
    // tests can be read as positions in the JSON text.
    explicit KeyFixture(const Json& keys) {
        auto list = Json::array();
        for (const auto& key : keys) list.push_back(Json{{"k", key}});
        items = std::make_shared<const Json>(std::move(list));
        column.key = "k";
        column.header = "K";
        // The cache is built here, before a test changes column. A sort_fn, sort_value or
        // sort_phases set afterwards takes effect only through the pointer that sorted() passes.
        cache = build_fancy_cache(items, {column});
    }

    // Returns item indices in display order, always sorting on cell 0. The spec points at the
    // fixture's own column, so each call sees the column as it is at that moment.
    std::vector<int> sorted(std::string_view direction, size_t phase = 0) const {
        return fancy_sorted_order(*items, *cache.rows, FancySortSpec{&column, 0, direction, phase});
    }

    FancyItems items;
    ColumnDef column;
    FancyCache cache;
};

// NaN is no JSON: the text "NaN" in a key list stands for it.
Json keys_from(const char* text) {
    auto keys = Json::parse(text);
    for (auto& key : keys) {
        // A key equals "NaN" only if it is exactly that text. Elements nested inside an array or
        // object key are not looked at.
        if (key == "NaN") key = std::numeric_limits<double>::quiet_NaN();
    }
    return keys;
}

// A three-way comparison that needs numbers: get<double>() throws on null and on text. The cases
// with sort_fn hold null, "-" and "", so they pass only if empty keys are set aside before this
// function is called.
int by_number(const Json& a, const Json& b) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    // Subtracting the two truth values gives -1, 0 or 1: for 3 against 1 it is 1 - 0 = 1, and for
    // equal values 0 - 0 = 0.
    return (x > y) - (x < y);
}

// For [3, null, 1, "-", 2] the filled keys ascend as 1, 2, 3 at positions 2, 4, 0, and the empty
// ones at 1 and 3 follow. Descending turns round the first three and leaves 1, 3 as they were.
TEST(FancySort, EmptyKeysFollowInItemOrderInBothDirections) {
    struct Case {
        const char* keys;
        bool with_sort_fn;
        const char* direction;
        std::vector<int> expected;
    };
    // In the mixed list false counts as 0, so ascending gives false (8), true (4), 1.5 (3), 2 (0),
    // NaN (5), "a" (1), the array (7), the object (6) and null (2). Descending reverses all but
    // null. Text order is case-sensitive: "B" sorts before "a", and "é" after "z".
    const Case cases[] = {
        {R"([3, null, 1, "-", 2])", false, "ASC", {2, 4, 0, 1, 3}},
        {R"([3, null, 1, "-", 2])", false, "DESC", {0, 4, 2, 1, 3}},
        {R"([3, null, 1, "-", 2])", true, "ASC", {2, 4, 0, 1, 3}},
        {R"([3, null, 1, "-", 2])", true, "DESC", {0, 4, 2, 1, 3}},
        // Equal keys keep item order; a descending sort does not reverse them.
        {R"([1, 2, 1, "", 2])", false, "ASC", {0, 2, 1, 4, 3}},
        {R"([1, 2, 1, "", 2])", false, "DESC", {1, 4, 0, 2, 3}},
        {R"([1, 2, 1, "", 2])", true, "ASC", {0, 2, 1, 4, 3}},
        {R"([1, 2, 1, "", 2])", true, "DESC", {1, 4, 0, 2, 3}},
        // Any direction text other than "DESC" ascends.
        {R"([3, 1, 2])", false, "desc", {1, 2, 0}},
        {R"(["b", "B", "a"])", false, "ASC", {1, 2, 0}},
        {R"(["é", "z", "Z", "e"])", false, "ASC", {2, 3, 1, 0}},
        // Mixed kinds: numbers (true is 1, NaN last), texts, then the rest.
        {R"([2, "a", null, 1.5, true, "NaN", {"x": 1}, [0], false])",
         false,
         "ASC",
         {8, 4, 3, 0, 5, 1, 7, 6, 2}},
        {R"([2, "a", null, 1.5, true, "NaN", {"x": 1}, [0], false])",
         false,
         "DESC",
         {6, 7, 1, 5, 0, 3, 4, 8, 2}},
    };
    for (const auto& c : cases) {
        KeyFixture fixture(keys_from(c.keys));
        // The fixture is new for each case, so a sort_fn set here does not carry over into the
        // next one.
        if (c.with_sort_fn) fixture.column.sort_fn = by_number;
        EXPECT_EQ(fixture.sorted(c.direction), c.expected)
            << c.keys << " " << c.direction << " sort_fn " << c.with_sort_fn;
    }
}

TEST(FancySort, KeysComeFromThePhaseThenTheColumnThenTheCache) {
    // The cached raw value sorts a, b, c; sort_value reverses it; the phase
    // orders by "rank".
    KeyFixture fixture(Json::parse(R"(["a", "b", "c"])"));
    auto items = Json::parse(R"([{"k": "a", "rank": 2}, {"k": "b", "rank": 3}, {"k": "c", "rank": 1}])");
    // Only the items are replaced; the cache still comes from the first list. That works because
    // both lists have three items with the same "k" at the same index.
    fixture.items = std::make_shared<const Json>(items);
    EXPECT_EQ(fixture.sorted("ASC"), (std::vector<int>{0, 1, 2}));

    // Negating the first character's code turns the order round: "a", "b", "c" become -97, -98,
    // -99, so ascending starts with "c" at index 2.
    fixture.column.sort_value = [](const Json& item) {
        return Json(-static_cast<int>(item["k"].get<std::string>()[0]));
    };
    EXPECT_EQ(fixture.sorted("ASC"), (std::vector<int>{2, 1, 0}));

    // sort_value stays set, so this shows that a phase wins over it. The ranks 2, 3, 1 ascend as
    // 1, 2, 3 at indices 2, 0, 1.
    fixture.column.sort_phases =
        std::vector<SortPhase>{{[](const Json& item) { return item["rank"]; }, "ASC", {}}};
    EXPECT_EQ(fixture.sorted("ASC", 0), (std::vector<int>{2, 0, 1}));
    // A phase index beyond the phases falls back to the column's sort_value.
    EXPECT_EQ(fixture.sorted("ASC", 5), (std::vector<int>{2, 1, 0}));
}

TEST(FancySort, ASortCellBeyondTheCacheAndNoSortColumnKeepItemOrder) {
    KeyFixture fixture(Json::parse("[2, 1, 3]"));
    const FancyCacheRows& rows = *fixture.cache.rows;
    // The control case: cell 0 is in the cache, so the keys 2, 1, 3 really reorder the items.
    // Without it, the item order expected below could also come from a sort that does nothing.
    EXPECT_EQ(fancy_sorted_order(*fixture.items, rows, FancySortSpec{&fixture.column, 0, "ASC", 0}),
              (std::vector<int>{1, 0, 2}));
    // A cell the cache has not: every key is empty.
    EXPECT_EQ(fancy_sorted_order(*fixture.items, rows, FancySortSpec{&fixture.column, 1, "DESC", 0}),
              (std::vector<int>{0, 1, 2}));
    // A default spec names no column. The result is still a full list of indices, not an empty
    // one.
    EXPECT_EQ(fancy_sorted_order(*fixture.items, rows, FancySortSpec{}), (std::vector<int>{0, 1, 2}));
}

// std::stable_sort needs a strict weak order: check that natural_compare is
// antisymmetric and transitive over values that only look equal as doubles.
TEST(FancySort, NaturalOrderIsATotalOrder) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold and rounds to 2^53. A comparison
    // through double would call it equal to 9007199254740992.0, which equals the integer
    // 9007199254740992, although the two integers differ, and transitivity would break. The
    // largest uint64_t next to 18446744073709551616.0 (2^64) sets the same trap at the upper end.
    const std::vector<Json> values = {
        Json(9007199254740993),
        Json(9007199254740992.0),
        Json(9007199254740992),
        Json(std::numeric_limits<uint64_t>::max()),
        Json(18446744073709551616.0),
        Json(std::numeric_limits<int64_t>::min()),
        Json(-9223372036854775808.0),
        Json(-0.0),
        Json(0),
        Json(0.5),
        Json(false),
        Json(true),
        Json(1.0),
        Json(std::numeric_limits<double>::quiet_NaN()),
        Json(std::numeric_limits<double>::infinity()),
        Json(-std::numeric_limits<double>::infinity()),
        Json("a"),
        Json("B"),
        Json("é"),
        Json(""),
        Json::parse(R"({"x": 1})"),
        Json::parse("[1]"),
        Json(nullptr),
    };
    for (const auto& a : values) {
        // NaN has to equal itself here, which the double operator == would deny. In failure
        // messages dump() prints NaN and the infinities as null, so a "null" there need not be the
        // null value.
        EXPECT_EQ(natural_compare(a, a), 0) << a.dump();
        for (const auto& b : values) {
            const int ab = natural_compare(a, b);
            // This compares the values and not just the signs, so a result of 2 one way and -1 the
            // other would fail.
            EXPECT_EQ(ab, -natural_compare(b, a)) << a.dump() << " " << b.dump();
            for (const auto& c : values) {
                const int bc = natural_compare(b, c);
                // Chains that do not ascend are skipped without loss: the three loops visit every
                // ordering of the same three values.
                if (ab <= 0 && bc <= 0) {
                    const int ac = natural_compare(a, c);
                    EXPECT_LE(ac, 0) << a.dump() << " " << b.dump() << " " << c.dump();
                    // One strict step must make the whole chain strict. Otherwise two values could
                    // both equal a third and still differ from each other, and a stable sort's
                    // result would depend on the input order.
                    if (ab < 0 || bc < 0) {
                        EXPECT_LT(ac, 0) << a.dump() << " " << b.dump() << " " << c.dump();
                    }
                }
            }
        }
    }
    // A function that returns 0 for every pair would pass the loops above, so these three checks
    // pin down actual results.
    EXPECT_LT(natural_compare(Json(9007199254740992.0), Json(9007199254740993)), 0);
    EXPECT_EQ(natural_compare(Json(true), Json(1.0)), 0);
    EXPECT_LT(natural_compare(Json(std::numeric_limits<double>::infinity()),
                              Json(std::numeric_limits<double>::quiet_NaN())),
              0);
}

// Widget: the header-click cycle.

using test::column;
using test::items_from;
using test::TableHost;

// Ascending by n gives 2, 0, 1 and descending 1, 0, 2; ascending by name gives 1, 0, 2 and
// descending 2, 0, 1. Since n descending looks like name ascending, and the reverse, the tests
// also check signals or indicators to tell which sort is active.
const char* const kThreeRows = R"([{"n": 2, "name": "b"}, {"n": 3, "name": "a"}, {"n": 1, "name": "c"}])";

// Returns the signal's first two arguments, column key and direction, one pair per emission in the
// order they came.
std::vector<std::pair<std::string, std::string>> sort_signals(const QSignalSpy& spy) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const auto& args : spy)
        result.emplace_back(args[0].toString().toStdString(), args[1].toString().toStdString());
    return result;
}

// The indicator glyph drawn in `color` (its stems are solid at 10 px).
bool indicator_drawn_in(const FancyHeaderCell* cell, const char* color) {
    // The match is on the exact colour, so blended pixels at the glyph's edges do not count and
    // one solid pixel is enough.
    const QImage image = cell->indicator()->grab().toImage();
    return test::count_color(image, image.rect(), QColor(color)) > 0;
}

TEST(FancyTableSortClicks, PlainColumnsAlternateAndANewColumnStartsAscending) {
    TableHost host({column("n"), column("name")});
    host.show_items(items_from(kThreeRows));
    QSignalSpy spy(host.table, &FancyTable::sort_changed);
    host.click_header(0);
    EXPECT_EQ(host.item_indices(), (std::vector<int>{2, 0, 1}));
    host.click_header(0);
    EXPECT_EQ(host.item_indices(), (std::vector<int>{1, 0, 2}));
    // The third click leaves "n" ascending. If the direction were carried over and toggled, the
    // click on "name" would descend, so the ascending result shows a fresh start.
    host.click_header(0);
    host.click_header(1);
    EXPECT_EQ(host.item_indices(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sort_signals(spy), (std::vector<std::pair<std::string, std::string>>{
                                     {"n", "ASC"}, {"n", "DESC"}, {"n", "ASC"}, {"name", "ASC"}}));
    EXPECT_EQ(host.table->header_cells()[0]->indicator()->text(), "");
    EXPECT_EQ(host.table->header_cells()[1]->indicator()->text(), "▲");
    // This is the colour of an indicator that has none from a phase; the phased test expects it
    // again for the phase with std::nullopt.
    EXPECT_TRUE(indicator_drawn_in(host.table->header_cells()[1], "#60b0ff"));
}

TEST(FancyTableSortClicks, PhasedColumnCyclesItsPhasesAndRestartsWhenLeft) {
    ColumnDef phased = column("n");
    // Each phase has its own key getter, direction and optional colour. Phase 1 reads "name"
    // although the column is "n".
    phased.sort_phases = std::vector<SortPhase>{
        {[](const Json& item) { return item["n"]; }, "ASC", QStringLiteral("#ff0000")},
        {[](const Json& item) { return item["name"]; }, "DESC", QStringLiteral("#00ff00")},
        {[](const Json& item) { return item["n"]; }, "DESC", std::nullopt},
    };
    TableHost host({phased, column("name")});
    host.show_items(items_from(kThreeRows));
    QSignalSpy spy(host.table, &FancyTable::sort_changed);

    struct Step {
        std::vector<int> order;
        const char* glyph;
        const char* color;
    };
    // Phases 0 and 1 give the same order for these rows, so glyph and colour are what tell them
    // apart.
    const Step steps[] = {
        {{2, 0, 1}, "▲", "#ff0000"},  // phase 0: n ascending
        {{2, 0, 1}, "▼", "#00ff00"},  // phase 1: name descending
        {{1, 0, 2}, "▼", "#60b0ff"},  // phase 2: n descending, no colour of its own
        {{2, 0, 1}, "▲", "#ff0000"},  // back to phase 0
    };
    for (const auto& step : steps) {
        host.click_header(0);
        EXPECT_EQ(host.item_indices(), step.order) << step.glyph << step.color;
        EXPECT_EQ(host.table->header_cells()[0]->indicator()->text().toStdString(), step.glyph);
        EXPECT_TRUE(indicator_drawn_in(host.table->header_cells()[0], step.color)) << step.color;
    }
    // The loop ended in phase 0, so one more click leaves the column in the middle of its cycle.
    // Leaving from phase 0 would not show as clearly that the cycle restarts.
    host.click_header(0);  // phase 1
    host.click_header(1);
    host.click_header(0);  // back on the phased column: phase 0 again
    EXPECT_EQ(host.item_indices(), (std::vector<int>{2, 0, 1}));
    // The signal carries the column's key and the phase's direction, so phase 1 reports "n" "DESC"
    // while sorting by name. The last entry, "n" "ASC", proves the restart, because phase 1 would
    // show the same item order.
    EXPECT_EQ(sort_signals(spy), (std::vector<std::pair<std::string, std::string>>{{"n", "ASC"},
                                                                                   {"n", "DESC"},
                                                                                   {"n", "DESC"},
                                                                                   {"n", "ASC"},
                                                                                   {"n", "DESC"},
                                                                                   {"name", "ASC"},
                                                                                   {"n", "ASC"}}));
}

TEST(FancyTableSortClicks, ColumnsThatMayNotSortIgnoreClicks) {
    ColumnDef fixed = column("n");
    fixed.sortable = false;
    FancyTableOptions unsortable;
    unsortable.sortable = false;
    struct Case {
        const char* name;
        std::vector<ColumnDef> columns;
        FancyTableOptions options;
    };
    const Case cases[] = {
        {"column not sortable", {fixed, column("name")}, {}},
        {"table not sortable", {column("n"), column("name")}, unsortable},
    };
    // Either switch alone is enough to block sorting: in the first case the table allows it and
    // the column does not, in the second the other way round.
    for (const auto& c : cases) {
        TableHost host(c.columns, c.options);
        host.show_items(items_from(kThreeRows));
        QSignalSpy spy(host.table, &FancyTable::sort_changed);
        host.click_header(0);
        EXPECT_EQ(spy.count(), 0) << c.name;
        EXPECT_EQ(host.item_indices(), (std::vector<int>{0, 1, 2})) << c.name;
        EXPECT_EQ(host.table->header_cells()[0]->cursor().shape(), Qt::ArrowCursor) << c.name;
    }
}

TEST(FancyTableSortClicks, DefaultSortAppliesAtEverySetDataWithoutASignal) {
    FancyTableOptions options;
    options.default_sort = std::make_pair(std::string("n"), std::string("DESC"));
    TableHost sorted_host({column("n"), column("name")}, options);
    // The spy listens before the first data arrives, so a signal sent by the default sort would be
    // counted at the end.
    QSignalSpy spy(sorted_host.table, &FancyTable::sort_changed);
    sorted_host.show_items(items_from(kThreeRows));
    EXPECT_EQ(sorted_host.item_indices(), (std::vector<int>{1, 0, 2}));
    // Sorting by "name" ascending gives 1, 0, 2, the same order as the default. The glyph on
    // header 0 below is therefore what shows that new data brought the default sort back.
    sorted_host.click_header(1);
    sorted_host.show_items(items_from(kThreeRows));
    EXPECT_EQ(sorted_host.item_indices(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(sorted_host.table->header_cells()[0]->indicator()->text(), "▼");
    EXPECT_EQ(spy.count(), 1);  // the click only

    // Without a default sort, new data drops the clicked sort: the items return to their given
    // order and the glyph is cleared.
    TableHost plain_host({column("n"), column("name")});
    plain_host.show_items(items_from(kThreeRows));
    plain_host.click_header(0);
    plain_host.show_items(items_from(kThreeRows));
    EXPECT_EQ(plain_host.item_indices(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(plain_host.table->header_cells()[0]->indicator()->text(), "");
}

}  // namespace
}  // namespace vardant::ui
