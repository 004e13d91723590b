#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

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

}  // namespace
}  // namespace vardant
