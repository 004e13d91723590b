// The blueprint view's level range and craft amount, and the construction
// calculator's lines and totals.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/data/blueprint_costs.h"
#include "client/data/wiki_formats.h"

namespace vardant::data {
namespace {

TEST(WikiBlueprintCosts, LevelTableWritesWholeValuesWithoutDecimals) {
    const std::vector<std::pair<Json, std::string>> cases{
        {1, "0"}, {2, "2.5"}, {3, "5"}, {10, "22.5"}, {11, "30"}, {15, "85"}, {11.0, "30"},
    };
    for (const auto& [level, expected] : cases) {
        const auto value = min_profession_for_level(level);
        ASSERT_TRUE(value) << level;
        // fmt_int keeps the .0 of a float, so "30" for both 11 and 11.0 shows that the returned
        // value is an integer in either case, while 2.5 stays a float.
        EXPECT_EQ(fmt_int(*value), expected) << level;
    }
    // Levels run from 1 to 15. A level just past either end, a fractional one, a numeric string
    // and null give no value instead of being clamped or converted.
    for (const Json& outside : {Json(0), Json(16), Json(2.5), Json("3"), Json()}) {
        EXPECT_FALSE(min_profession_for_level(outside)) << outside;
    }
}

TEST(WikiBlueprintCosts, LevelRangeAndCraftAmount) {
    const auto blueprint = [](const char* properties) {
        return Json{{"Properties", Json::parse(properties)}};
    };
    // Without a Skill block the range starts at the level's table value and ends 5 higher: level
    // 12 gives 44 and 49. A start of 30 equals level 11's table value and still gets its end of
    // 35; 31 differs from it, so the missing end stays a dash. A float start carries its .0 into
    // the derived end.
    const std::vector<std::pair<const char*, std::optional<std::string>>> ranges{
        {R"({"Level": 1})", "0 - 5"},
        {R"({"Level": 2})", "2.5 - 7.5"},
        {R"({"Level": 11})", "30 - 35"},
        {R"({"Level": 12})", "44 - 49"},
        {R"({"Level": 16})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"Level": 11, "Skill": {"LearningIntervalStart": 31}})", "31 - -"},
        {R"({"Level": 11, "Skill": {"LearningIntervalStart": 30}})", "30 - 35"},
        {R"({"Level": 11, "Skill": {"LearningIntervalStart": 30.0}})", "30.0 - 35.0"},
        {R"({"Skill": {"LearningIntervalEnd": 9}})", "- - 9"},
        {R"({"Level": 3, "Skill": {"LearningIntervalStart": 4, "LearningIntervalEnd": 12}})", "4 - 12"},
    };
    for (const auto& [properties, expected] : ranges) {
        EXPECT_EQ(blueprint_level_range(blueprint(properties)), expected) << properties;
    }
    // Equal bounds collapse to one number, and a lone bound stands by itself without a dash for
    // the other.
    const std::vector<std::pair<const char*, std::string>> amounts{
        {R"({"MinimumCraftAmount": 1, "MaximumCraftAmount": 1})", "1"},
        {R"({"MinimumCraftAmount": 1, "MaximumCraftAmount": 5})", "1 - 5"},
        {R"({"MaximumCraftAmount": 5})", "5"},
        {R"({"MinimumCraftAmount": 2})", "2"},
        {R"({})", "-"},
    };
    for (const auto& [properties, expected] : amounts) {
        EXPECT_EQ(craft_amount(blueprint(properties)), expected) << properties;
    }
}

TEST(WikiBlueprintCosts, LinesAndTotalsOfTheWorkedExample) {
    // The third entry has neither name nor amount. It still yields a line, which keeps line
    // indexes equal to positions in the material list.
    const auto lines = material_lines(Json::parse(R"([
        {"Item": {"Name": "Animal Oil Residue", "Properties": {"Economy": {"MaxTT": 0.01}}}, "Amount": 10},
        {"Item": {"Name": "Iron Ingot", "Properties": {"Economy": {"MaxTT": 1.0}}}, "Amount": 5},
        {"Item": {}}])"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(fv(lines[0].line_tt(), 4), "0.1000");
    EXPECT_EQ(fv(lines[1].line_tt(), 4), "5.0000");
    EXPECT_EQ(lines[2].name, "Unknown");
    EXPECT_EQ(fmt_int(lines[2].amount), "0");
    EXPECT_EQ(ped_text(lines[0].cost(100.0)), "0.10 PED");
    EXPECT_EQ(ped_text(lines[1].cost(150.0)), "7.50 PED");
    const ConstructionTotals totals = construction_totals(lines, {{1, 150.0}});
    EXPECT_EQ(ped_text(totals.tt), "5.10 PED");
    EXPECT_EQ(ped_text(totals.markup()), "2.50 PED");
    EXPECT_EQ(ped_text(totals.total), "7.60 PED");
    EXPECT_TRUE(material_lines(Json()).empty());
}

}  // namespace
}  // namespace vardant::data
