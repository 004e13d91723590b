#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "client/core/json.h"
#include "client/core/json_text.h"

namespace vardant {
namespace {

TEST(JsonText, EachKindOfValueHasItsReadableForm) {
    struct Case {
        Json value;
        const char* expected;
    };
    const Case cases[] = {
        {Json("x"), "x"},
        {Json(""), ""},
        {Json("-"), "-"},
        {Json("Café <b>"), "Café <b>"},
        {Json(5), "5"},
        {Json(-12), "-12"},
        {Json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Json(1.0), "1.0"},
        {Json(0.25), "0.25"},
        {Json(-3.0), "-3.0"},
        {Json(1e-05), "1e-05"},
        {Json(0.0001), "0.0001"},
        {Json(1e16), "1e+16"},
        {Json(1e15), "1000000000000000.0"},
        {Json(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {Json(true), "True"},
        {Json(false), "False"},
        {Json(nullptr), ""},
        {Json::parse(R"([1, 2.5, "a"])"), R"([1,2.5,"a"])"},
        {Json::parse(R"({"b": 1, "a": {"x": null}})"), R"({"b":1,"a":{"x":null}})"},
        {Json::parse(R"({"name": "Café"})"), R"({"name":"Café"})"},
        {Json::array(), "[]"},
    };
    for (const auto& c : cases) EXPECT_EQ(fancy_text(c.value), c.expected) << c.value.dump();
}

// Every reader for every kind of member: `value` is the member "k" of an
// object (or, for the value readers, the value itself); a missing member is
// read from an object without "k".
TEST(JsonReaders, EachReaderForEachKindOfMember) {
    struct Case {
        const char* kind;
        std::optional<Json> value;  // nothing: the member is missing
        const char* string_or_empty;
        const char* string_or_number;
        std::optional<std::string> member_string;
        bool list;
        std::optional<double> member_number;
    };
    const Case cases[] = {
        {"string", Json("Café"), "Café", "Café", "Café", false, std::nullopt},
        {"numeric string", Json("42"), "42", "42", "42", false, std::nullopt},
        {"empty string", Json(""), "", "", "", false, std::nullopt},
        {"integer", Json(42), "", "42", std::nullopt, false, 42.0},
        {"real", Json(1.0), "", "1.0", std::nullopt, false, 1.0},
        {"boolean", Json(true), "", "", std::nullopt, false, std::nullopt},
        {"null", Json(nullptr), "", "", std::nullopt, false, std::nullopt},
        {"missing", std::nullopt, "", "", std::nullopt, false, std::nullopt},
        {"object", Json::parse(R"({"k": "x"})"), "", "", std::nullopt, false, std::nullopt},
        {"array", Json::parse(R"(["x", 1])"), "", "", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Json record = Json::object();
        if (c.value) record["k"] = *c.value;
        const Json& value = c.value ? *c.value : Json();
        EXPECT_EQ(string_or_empty(value), c.string_or_empty);
        EXPECT_EQ(string_or_number_text(value), c.string_or_number);
        EXPECT_EQ(optional_string_member(record, "k"), c.member_string);
        EXPECT_EQ(string_member(record, "k"), c.member_string.value_or(""));
        EXPECT_EQ(string_member_view(record, "k"), c.member_string.value_or(""));
        EXPECT_EQ(string_at(record, {"k"}), c.member_string.value_or(""));
        EXPECT_EQ(list_member(record, "k"), c.list ? *c.value : Json::array());
        EXPECT_EQ(optional_number_member(record, "k"), c.member_number);
    }
}

TEST(JsonReaders, MemberReadersOfNoObjectFindNothing) {
    for (const Json& record : {Json(nullptr), Json("k"), Json(3), Json::parse(R"([{"k": "x"}])")}) {
        SCOPED_TRACE(record.dump());
        EXPECT_EQ(optional_string_member(record, "k"), std::nullopt);
        EXPECT_EQ(string_member(record, "k"), "");
        EXPECT_EQ(string_member_view(record, "k"), "");
        EXPECT_EQ(string_at(record, {"k"}), "");
        EXPECT_EQ(list_member(record, "k"), Json::array());
        EXPECT_EQ(optional_number_member(record, "k"), std::nullopt);
    }
}

TEST(JsonReaders, StringAtWalksNestedObjects) {
    const Json record =
        Json::parse(R"({"Gear": {"Weapon": {"Name": "Rifle", "Level": 3}, "List": [{"Name": "x"}]}})");
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Name"}), "Rifle");
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Level"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "Armor", "Name"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "List", "Name"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Name", "More"}), "");
    EXPECT_EQ(string_at(Json("Rifle"), {}), "Rifle");
}

}  // namespace
}  // namespace vardant
