/*
 * Checks the text form fancy_text gives a value, the readers that take a member out of a record,
 * and the object type that keeps members in order. The member readers share one rule: a missing
 * member, one of the wrong kind and a record that is no object give an empty result and no error.
 * The object tests compare addresses as well as values, because they are about where keys and
 * nested values are stored. The last test runs the same operations on Json and on
 * nlohmann::ordered_json and compares the results as text.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "client/core/json.h"
#include "client/core/json_text.h"

namespace vardant {
namespace {

// Strings come out bare on their own but quoted inside a list or object, where the text is compact
// JSON with non-ASCII characters left as they are. Null and the empty string both give an empty
// text, so the kind cannot be told from the result.
TEST(JsonText, EachKindOfValueHasItsReadableForm) {
    struct Case {
        Json value;
        const char* expected;
    };
    // Reals keep a fraction or an exponent, which sets 1.0 apart from an integer. The cases stand
    // on both sides of the change to exponents: 0.0001 and 1e15 are written out, 1e-05 and 1e16
    // are not.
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
        // Keeps an empty string, which is a value, apart from nothing, which stands for a missing
        // member or one of another kind.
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
        // The two value readers see a missing member as null. The conditional yields a temporary
        // Json either way, and binding it to the const reference keeps it alive to the end of the
        // round.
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
    // The last record is a list whose element does have a "k": the readers must not look for it
    // inside the list.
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
    // Each key steps into one object. The walk gives an empty text when the last value is no
    // string (Level is 3), when a key is absent (Armor), or when a step meets something other than
    // an object (the array at List, the string at Name).
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Name"}), "Rifle");
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Level"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "Armor", "Name"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "List", "Name"}), "");
    EXPECT_EQ(string_at(record, {"Gear", "Weapon", "Name", "More"}), "");
    // With an empty path there is no step to take, and the value itself is read.
    EXPECT_EQ(string_at(Json("Rifle"), {}), "Rifle");
}

// Growing an object moves its members: a nested value keeps its storage.
// (With keys held const, each growth of the members' vector copied every
// member's whole value.)
TEST(JsonObjects, GrowingAnObjectMovesItsMembers) {
    Json record = Json::object();
    record["details"] = Json::object({{"note", std::string(64, 'n')}});
    record["tiers"] = Json::array({1, 2, 3});
    // Both pointers go into storage that a nested value owns. Moving a member hands that storage
    // on, while copying it would make new storage at another address, so the pointers must still
    // match after the growth.
    const char* note = record["details"]["note"].get_ref<const std::string&>().data();
    const Json* first_tier = &record["tiers"][0];
    for (int m = 0; m < 100; ++m) record["m" + std::to_string(m)] = m;
    record.get_ref<Json::object_t&>().reserve(1000);
    EXPECT_EQ(record["details"]["note"].get_ref<const std::string&>().data(), note);
    EXPECT_EQ(&record["tiers"][0], first_tier);
    EXPECT_EQ(record.size(), 102u);
}

// Rows of a list name the same keys: each key's text is kept once and every
// row's member points at it, whichever way the rows were made.
TEST(JsonObjects, RowsShareTheTextsOfTheirKeys) {
    static_assert(sizeof(Json::object_t::value_type) == 24, "a member is its key's pointer and a value");
    const std::optional<Json> list =
        read_json(R"([{"Id":1,"LearningIntervalStart":1},{"Id":2,"LearningIntervalStart":2}])");
    ASSERT_TRUE(list.has_value());
    Json made = Json::object();
    made["LearningIntervalStart"] = 3;
    // Returns the address of the key's text, so the comparisons below ask for the same string
    // object and would fail for two equal strings.
    const auto key_text = [](const Json& row, std::size_t at) {
        return &std::next(row.get_ref<const Json::object_t&>().begin(), static_cast<std::ptrdiff_t>(at))
                    ->first.str();
    };
    EXPECT_EQ(key_text((*list)[0], 1), key_text((*list)[1], 1));
    EXPECT_EQ(key_text((*list)[0], 1), key_text(made, 0));
    const Json copy = (*list)[1];
    EXPECT_EQ(key_text(copy, 0), key_text((*list)[0], 0));
    EXPECT_EQ(copy.dump(), R"({"Id":2,"LearningIntervalStart":2})");
}

// Keys the shared table does not keep (too long, or more distinct keys than
// it holds: a reply that uses its data as keys) belong to their member and
// behave as every other key.
TEST(JsonObjects, KeysBeyondTheSharedTableBehaveTheSame) {
    const std::string long_key(200, 'k');
    Json record = Json::object();
    record[long_key] = 1;
    record["short"] = 2;
    Json copy = record;
    // A key outside the table has its text copied along with the member, so the addresses differ
    // while the objects still compare equal.
    EXPECT_NE(&copy.get_ref<const Json::object_t&>().begin()->first.str(),
              &record.get_ref<const Json::object_t&>().begin()->first.str());
    EXPECT_EQ(copy, record);
    copy.erase(long_key);
    EXPECT_EQ(copy.dump(), R"({"short":2})");
    EXPECT_EQ(record.at(long_key), 1);

    // A full table, in a process of its own (the table lasts as long as the
    // process): short keys made after it filled read, copy, compare and
    // write back as kept ones do.
    const auto with_full_table = [] {
        // Builds one object with the keys f0 to f16999, a comma before each but the first. The
        // count has to exceed what the table holds: otherwise "after full" would be shared and
        // owned would come out false.
        std::string filler = "{";
        for (int k = 0; k < 17000; ++k) filler += (k ? ",\"f" : "\"f") + std::to_string(k) + "\":0";
        // Exit codes 2 and 3 stand for a failed read and 1 for a failed check, so the status the
        // death test reports tells them apart.
        if (!read_json(filler + "}")) std::exit(2);
        const std::string text = R"([{"after full":1,"Id":7},{"after full":2,"Id":8}])";
        std::optional<Json> list = read_json(text);
        if (!list) std::exit(3);
        Json first = (*list)[0];
        const auto& members = first.get_ref<const Json::object_t&>();
        // Compares the first keys of the two rows before the erase below takes one away; different
        // addresses mean the table did not take "after full".
        const bool owned = &members.begin()->first.str() !=
                           &(*list)[1].get_ref<const Json::object_t&>().begin()->first.str();
        Json made = Json::object();
        made["after full"] = 1;
        made["Id"] = 7;
        // The key in made has a text of its own, so equality has to go by the characters and not
        // by the address.
        const bool same = first == made && first.contains("after full") && first.at("Id") == 7;
        first.erase("after full");
        const bool erased = first.dump() == R"({"Id":7})";
        std::exit(owned && same && erased && write_json(*list) == text ? 0 : 1);
    };
    EXPECT_EXIT(with_full_table(), ::testing::ExitedWithCode(0), "");
}

// The object's operations give what nlohmann's ordered objects give: the
// same members in the same order, the same answers.
TEST(JsonObjects, OperationsMatchOrderedJson) {
    using Ordered = nlohmann::ordered_json;
    const char* start = R"({"b":1,"a":{"x":[1,2]},"c":"three","d":null})";
    struct Case {
        const char* name;
        std::function<std::string(Json&)> ours;
        std::function<std::string(Ordered&)> theirs;
    };
    // The operation is a generic lambda, compiled once for Json and once for ordered_json, so both
    // sides run the same source. Return values, such as the count from erase, go into the text as
    // digits and are compared with the rest.
    const auto both = [](const char* name, auto operation) {
        return Case{name, [operation](Json& j) { return operation(j); },
                    [operation](Ordered& j) { return operation(j); }};
    };
    const Case cases[] = {
        both("new key appended",
             [](auto& j) {
                 j["e"] = 5;
                 return j.dump();
             }),
        both("existing key set in place",
             [](auto& j) {
                 j["a"] = false;
                 return j.dump();
             }),
        both("emplace keeps what is there",
             [](auto& j) { return std::to_string(j.emplace("b", 9).second) + j.dump(); }),
        both("erase by key keeps the order",
             [](auto& j) { return std::to_string(j.erase("a")) + std::to_string(j.erase("zz")) + j.dump(); }),
        both("erase by iterator",
             [](auto& j) {
                 j.erase(j.find("b"));
                 return j.dump();
             }),
        both("erase a range",
             [](auto& j) {
                 auto& members =
                     j.template get_ref<typename std::remove_reference_t<decltype(j)>::object_t&>();
                 // Takes out positions 1 and 2, "a" and "c", and leaves "b" and "d".
                 members.erase(members.begin() + 1, members.begin() + 3);
                 return j.dump();
             }),
        both("find and count by view",
             [](auto& j) {
                 const std::string_view key = "c";
                 return std::to_string(j.contains(key)) + std::to_string(j.count(key)) + j.find(key)->dump() +
                        std::to_string(j.find(std::string_view("q")) == j.end());
             }),
        both("at a missing key throws",
             [](auto& j) {
                 try {
                     (void)j.at("q");
                     return std::string("no throw");
                 } catch (const nlohmann::json::out_of_range& e) {
                     // The message has to match too. The exception classes of nlohmann do not
                     // depend on the type parameters of basic_json, so one handler serves both
                     // sides.
                     return std::string(e.what());
                 }
             }),
        both("update from another object",
             [](auto& j) {
                 auto other = std::remove_reference_t<decltype(j)>::parse(R"({"d":4,"f":6,"b":[]})");
                 // Sets "b" and "d" where they stand and appends "f", the one new key.
                 j.update(other);
                 return j.dump();
             }),
        both("insert from another object",
             [](auto& j) {
                 auto other = std::remove_reference_t<decltype(j)>::parse(R"({"d":4,"f":6})");
                 // Unlike update, this keeps the null already at "d" and adds just "f".
                 j.insert(other.begin(), other.end());
                 return j.dump();
             }),
        both("items in order",
             [](auto& j) {
                 std::string keys;
                 for (const auto& [key, value] : j.items()) keys += key + value.type_name();
                 return keys;
             }),
        both("unequal in another order",
             [](auto& j) {
                 const auto other = std::remove_reference_t<decltype(j)>::parse(
                     R"({"d":null,"c":"three","b":1,"a":{"x":[1,2]}})");
                 // Ordered objects compare member by member in sequence, so the same members in
                 // another order give 0.
                 return std::to_string(j == other);
             }),
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json ours = Json::parse(start);
        Ordered theirs = Ordered::parse(start);
        EXPECT_EQ(c.ours(ours), c.theirs(theirs));
    }
}

}  // namespace
}  // namespace vardant
