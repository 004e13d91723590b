// Sorting of the table: the pure order of fancy_sort, and the header-click
// cycle of the widget.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/ui/widgets/fancy_sort.h"

namespace vardant::ui {
namespace {

// Items with one column "k" holding the given keys.
struct KeyFixture {
    explicit KeyFixture(const Json& keys) {
        auto list = Json::array();
        for (const auto& key : keys) list.push_back(Json{{"k", key}});
        items = std::make_shared<const Json>(std::move(list));
        column.key = "k";
        column.header = "K";
        cache = build_fancy_cache(items, {column});
    }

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
        if (key == "NaN") key = std::numeric_limits<double>::quiet_NaN();
    }
    return keys;
}

int by_number(const Json& a, const Json& b) {
    const double x = a.get<double>();
    const double y = b.get<double>();
    return (x > y) - (x < y);
}

TEST(FancySort, EmptyKeysFollowInItemOrderInBothDirections) {
    struct Case {
        const char* keys;
        bool with_sort_fn;
        const char* direction;
        std::vector<int> expected;
    };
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
        {R"([2, "a", null, 1.5, true, "NaN", {"x": 1}, [0], false])", false, "ASC", {8, 4, 3, 0, 5, 1, 7, 6, 2}},
        {R"([2, "a", null, 1.5, true, "NaN", {"x": 1}, [0], false])", false, "DESC", {6, 7, 1, 5, 0, 3, 4, 8, 2}},
    };
    for (const auto& c : cases) {
        KeyFixture fixture(keys_from(c.keys));
        if (c.with_sort_fn) fixture.column.sort_fn = by_number;
        EXPECT_EQ(fixture.sorted(c.direction), c.expected) << c.keys << " " << c.direction << " sort_fn "
                                                            << c.with_sort_fn;
    }
}

TEST(FancySort, KeysComeFromThePhaseThenTheColumnThenTheCache) {
    // The cached raw value sorts a, b, c; sort_value reverses it; the phase
    // orders by "rank".
    KeyFixture fixture(Json::parse(R"(["a", "b", "c"])"));
    auto items = Json::parse(R"([{"k": "a", "rank": 2}, {"k": "b", "rank": 3}, {"k": "c", "rank": 1}])");
    fixture.items = std::make_shared<const Json>(items);
    EXPECT_EQ(fixture.sorted("ASC"), (std::vector<int>{0, 1, 2}));

    fixture.column.sort_value = [](const Json& item) { return Json(-static_cast<int>(item["k"].get<std::string>()[0])); };
    EXPECT_EQ(fixture.sorted("ASC"), (std::vector<int>{2, 1, 0}));

    fixture.column.sort_phases = std::vector<SortPhase>{{[](const Json& item) { return item["rank"]; }, "ASC", {}}};
    EXPECT_EQ(fixture.sorted("ASC", 0), (std::vector<int>{2, 0, 1}));
    // A phase index beyond the phases falls back to the column's sort_value.
    EXPECT_EQ(fixture.sorted("ASC", 5), (std::vector<int>{2, 1, 0}));
}

TEST(FancySort, ShortCacheRowsAndNoSortColumnKeepItemOrder) {
    KeyFixture fixture(Json::parse("[2, 1, 3]"));
    auto rows = *fixture.cache.rows;
    rows[0].clear();  // a short row has an empty key
    EXPECT_EQ(fancy_sorted_order(*fixture.items, rows, FancySortSpec{&fixture.column, 0, "ASC", 0}),
              (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(fancy_sorted_order(*fixture.items, rows, FancySortSpec{}), (std::vector<int>{0, 1, 2}));
}

// std::stable_sort needs a strict weak order: check that natural_compare is
// antisymmetric and transitive over values that only look equal as doubles.
TEST(FancySort, NaturalOrderIsATotalOrder) {
    const std::vector<Json> values = {
        Json(9007199254740993),           Json(9007199254740992.0),
        Json(9007199254740992),           Json(std::numeric_limits<uint64_t>::max()),
        Json(18446744073709551616.0),     Json(std::numeric_limits<int64_t>::min()),
        Json(-9223372036854775808.0),     Json(-0.0),
        Json(0),                          Json(0.5),
        Json(false),                      Json(true),
        Json(1.0),                        Json(std::numeric_limits<double>::quiet_NaN()),
        Json(std::numeric_limits<double>::infinity()), Json(-std::numeric_limits<double>::infinity()),
        Json("a"),                        Json("B"),
        Json("é"),                        Json(""),
        Json::parse(R"({"x": 1})"),       Json::parse("[1]"),
        Json(nullptr),
    };
    for (const auto& a : values) {
        EXPECT_EQ(natural_compare(a, a), 0) << a.dump();
        for (const auto& b : values) {
            const int ab = natural_compare(a, b);
            EXPECT_EQ(ab, -natural_compare(b, a)) << a.dump() << " " << b.dump();
            for (const auto& c : values) {
                const int bc = natural_compare(b, c);
                if (ab <= 0 && bc <= 0) {
                    const int ac = natural_compare(a, c);
                    EXPECT_LE(ac, 0) << a.dump() << " " << b.dump() << " " << c.dump();
                    if (ab < 0 || bc < 0) {
                        EXPECT_LT(ac, 0) << a.dump() << " " << b.dump() << " " << c.dump();
                    }
                }
            }
        }
    }
    EXPECT_LT(natural_compare(Json(9007199254740992.0), Json(9007199254740993)), 0);
    EXPECT_EQ(natural_compare(Json(true), Json(1.0)), 0);
    EXPECT_LT(natural_compare(Json(std::numeric_limits<double>::infinity()),
                              Json(std::numeric_limits<double>::quiet_NaN())), 0);
}

}  // namespace
}  // namespace vardant::ui
