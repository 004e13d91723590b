#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/core/json.h"
#include "client/core/json_records.h"

namespace vardant {
namespace {

// Equal values of the same kinds all the way down, members in the same order.
::testing::AssertionResult same_value(const Json& a, const Json& b) {
    if (a.type() != b.type()) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
    if (a.is_object()) {
        const auto& left = a.get_ref<const Json::object_t&>();
        const auto& right = b.get_ref<const Json::object_t&>();
        if (left.size() != right.size())
            return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
        for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r) {
            if (l->first.str() != r->first.str())
                return ::testing::AssertionFailure() << "key " << l->first.str();
            if (auto same = same_value(l->second, r->second); !same) return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (auto same = same_value(a[i], b[i]); !same) return same;
        }
        return ::testing::AssertionSuccess();
    }
    if (a.is_number_float() && std::isnan(a.get<double>()) && std::isnan(b.get<double>()))
        return ::testing::AssertionSuccess();
    if (a != b) return ::testing::AssertionFailure() << a.dump() << " vs " << b.dump();
    return ::testing::AssertionSuccess();
}

TEST(JsonRecords, EveryValueComesBackAsItWasGiven) {
    const std::string long_text(40000, 'x');
    Json binary = Json::binary({1, 2, 3});
    Json long_list = Json::array();
    for (int i = 0; i < 20000; ++i) long_list.push_back(i % 3 ? Json(i) : Json{{"n", i}});
    const Json values[] = {
        Json(nullptr),
        Json(true),
        Json(false),
        Json(0),
        Json(-7),
        Json(std::numeric_limits<std::int64_t>::min()),
        Json(std::numeric_limits<std::uint64_t>::max()),
        Json(1.0),
        Json(-0.0),
        Json(std::numeric_limits<double>::quiet_NaN()),
        Json(""),
        Json("Café ☕"),
        Json(std::string("a\0b", 3)),
        Json(long_text),
        Json::array(),
        Json::object(),
        Json::parse(R"([1, "two", [3, [4, {}]], {"k": []}])"),
        // Keys in their own order, a repeated value, nesting in objects and arrays.
        Json::parse(R"({"z": 1, "a": "SELL", "m": {"x": "SELL", "y": [null, 2.5]}, "": "empty key"})"),
        binary,
        long_list,
    };
    JsonRecords records;
    for (const Json& value : values) records.push_back(value);
    records.shrink_to_fit();
    ASSERT_EQ(records.size(), std::size(values));
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(same_value(records.to_json(i), values[i])) << i;

    // A moved list keeps its texts where they were.
    const JsonRecords moved = std::move(records);
    EXPECT_EQ(moved[11].text(), "Café ☕");
    EXPECT_EQ(moved[13].text(), long_text);
    EXPECT_TRUE(same_value(moved.to_json(), Json(std::vector<Json>(std::begin(values), std::end(values)))));
}

TEST(JsonRecords, ValuesReadInPlace) {
    const JsonRecords records = JsonRecords::from(Json::parse(R"([
        {"id": 7, "type": "SELL", "markup": 101.5, "big": 18446744073709551615, "open": true,
         "details": {"CurrentTT": 3}, "tags": ["a", "b"], "gone": null},
        "not a record",
        {"type": "SELL", "id": 8}
    ])"));
    ASSERT_EQ(records.size(), 3u);
    const auto first = records[0];
    ASSERT_TRUE(first.is_object());
    EXPECT_EQ(first.size(), 8u);
    EXPECT_EQ(first.key_at(2), "markup");
    EXPECT_EQ(first.value_at(2).number(), 101.5);
    EXPECT_EQ(first.member("id").number(), 7.0);
    EXPECT_EQ(first.member("big").kind(), JsonRecords::Kind::unsigned_integer);
    EXPECT_EQ(first.member("type").text(), "SELL");
    EXPECT_TRUE(first.member("open").is_true());
    EXPECT_EQ(first.member("details").member("CurrentTT").number(), 3.0);
    EXPECT_EQ(first.member("tags").size(), 2u);
    EXPECT_EQ(first.member("tags").value_at(1).text(), "b");
    EXPECT_TRUE(first.member("gone").is_null());
    // Absent members, and members of what is no object, read as null.
    for (const auto& absent :
         {first.member("nope"), first.member("type").member("x"), records[1].member("id")}) {
        EXPECT_TRUE(absent.is_null());
        EXPECT_EQ(absent.text(), "");
        EXPECT_FALSE(absent.number());
        EXPECT_EQ(absent.size(), 0u);
    }
    EXPECT_FALSE(first.member("type").number());
    EXPECT_EQ(records[1].text(), "not a record");
    // Another key order is another key set, read by its own keys.
    EXPECT_EQ(records[2].key_at(0), "type");
    EXPECT_EQ(records[2].member("id").number(), 8.0);
    // A repeated text is kept once.
    EXPECT_EQ(records[2].member("type").text().data(), first.member("type").text().data());
    // What is no list keeps nothing.
    EXPECT_TRUE(JsonRecords::from(Json::object()).empty());
}

// A list moved from is empty and takes values of its own again; a value
// nested far deeper than a thread's stack holds calls is kept and given back.
TEST(JsonRecords, MovedFromAndDeeplyNestedLists) {
    JsonRecords first;
    first.push_back(Json{{"a", "one"}, {"list", {1, 2}}});
    JsonRecords second = std::move(first);
    first.push_back(Json{{"b", "two"}, {"list", {3}}});
    second.push_back(Json{{"c", "three"}});
    EXPECT_EQ(first.to_json().dump(), R"([{"b":"two","list":[3]}])");
    EXPECT_EQ(second.to_json().dump(), R"([{"a":"one","list":[1,2]},{"c":"three"}])");
    first = std::move(second);
    second.push_back(Json(4));
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(second.to_json().dump(), "[4]");

    constexpr std::size_t kDepth = 200000;
    const std::optional<Json> deep =
        read_json(std::string(kDepth, '[') + R"({"x":1})" + std::string(kDepth, ']'));
    ASSERT_TRUE(deep.has_value());
    JsonRecords records;
    records.push_back(*deep);
    const Json back = records.to_json(0);
    const Json* level = &back;
    std::size_t depth = 0;
    while (level->is_array() && level->size() == 1) {
        level = &(*level)[0];
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(level->dump(), R"({"x":1})");
}

// A list of many similar records takes a fraction of what the Json tree does.
TEST(JsonRecords, ManyRecordsShareKeysAndTexts) {
    JsonRecords records;
    for (int i = 0; i < 10000; ++i) {
        records.push_back(Json{{"id", 100000 + i},
                               {"type", i % 2 ? "SELL" : "BUY"},
                               {"planet", "Calypso"},
                               {"markup", 100.5 + i},
                               {"bumped_at", "2024-01-01T00:00:00.000Z"}});
    }
    records.shrink_to_fit();
    // Six cells of 12 bytes a record (room for as many again at most, in the
    // last block), the keys once, the texts a few times: a Json tree of
    // these records takes over 3 MB.
    EXPECT_LT(records.memory_bytes(), 10000u * 6 * 12 * 2 + 70 * 1024);
    EXPECT_EQ(records[9999].member("id").number(), 109999.0);
    // Adding after shrinking still works.
    records.push_back(Json{{"id", 1}, {"type", "SELL"}});
    EXPECT_EQ(records[10000].member("type").text(), "SELL");
}

}  // namespace
}  // namespace vardant
