// The calculator state both the wiki's item views and the detail card build
// on: what may be chosen or edited before and after the store is read, which
// fetched sources change the costs shown, and what a save is handed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/data/cost_calculators.h"
#include "client/platform/file_system.h"
#include "tests/support/fixture_paths.h"

namespace vardant::data {
namespace {

Json rifle_tiers() {
    return Json::parse(platform::read_file_bytes(test::fixture_path("wiki/tiers/rifle_t2.json")));
}

MarkupSources market_with(const char* name, double markup) {
    MarkupSources fetched;
    fetched.market_prices[name] = markup;
    fetched.market_ids[name] = "1";
    return fetched;
}

TEST(WikiCostCalculators, TierCalculatorWaitsForTheStoreBeforeAnyChoice) {
    TierCalculator calc(rifle_tiers(), "Weapon");
    calc.begin_store_load();
    EXPECT_FALSE(calc.editable());
    EXPECT_FALSE(calc.set_markup(0, 150.0));
    EXPECT_FALSE(calc.source_available(MarkupSource::custom));
    // Fetched sources arrive before the store: ready, yet not choosable.
    EXPECT_FALSE(calc.take_market(market_with("Ganganite Ingot", 150.0)));
    EXPECT_FALSE(calc.choose_source(MarkupSource::market));

    calc.load_store(Json::parse(R"({"_source": "market", "Weapon": {"2": [120, 100, 200]}})"));
    EXPECT_EQ(calc.source(), MarkupSource::market);
    EXPECT_TRUE(calc.source_available(MarkupSource::market));
    EXPECT_FALSE(calc.source_available(MarkupSource::inventory));
    EXPECT_FALSE(calc.editable());
    EXPECT_FALSE(calc.set_markup(0, 150.0));
    EXPECT_FALSE(calc.choose_source(MarkupSource::market));     // already chosen
    EXPECT_FALSE(calc.choose_source(MarkupSource::inventory));  // nothing fetched
    ASSERT_TRUE(calc.select(2));
    EXPECT_DOUBLE_EQ(calc.markup(0), 150.0);  // the market price wins over the stored 120

    // An empty inventory keeps that source closed; one that is not shown changes nothing on screen.
    EXPECT_FALSE(calc.take_inventory(MarkupSources{}));
    EXPECT_FALSE(calc.source_available(MarkupSource::inventory));

    ASSERT_TRUE(calc.choose_source(MarkupSource::custom));
    EXPECT_TRUE(calc.editable());
    EXPECT_DOUBLE_EQ(calc.markup(0), 120.0);  // back to the user's own value
    EXPECT_DOUBLE_EQ(calc.markup(2), 200.0);
    ASSERT_TRUE(calc.set_markup(2, 300.0));
    EXPECT_DOUBLE_EQ(calc.markup(2), 300.0);
}

TEST(WikiCostCalculators, TierCalculatorSelectsOnlyKnownTiersAndSumsUpToTheSelection) {
    TierCalculator calc(rifle_tiers(), "Weapon");
    EXPECT_EQ(calc.selected(), 1);
    EXPECT_TRUE(calc.estimated(1));
    EXPECT_FALSE(calc.estimated(2));
    EXPECT_FALSE(calc.estimated(11));
    for (const int unknown : {0, 11, -1}) {
        EXPECT_FALSE(calc.select(unknown)) << unknown;
        EXPECT_EQ(calc.selected(), 1);
    }
    ASSERT_TRUE(calc.select(2));
    ASSERT_EQ(calc.rows().size(), 5u);
    EXPECT_EQ(calc.rows()[0].name, "Ganganite Ingot");
    const CostSums tier = sum_costs(calc.row_costs());
    EXPECT_EQ(fmt_ped(tier.tt), "12.35");
    const CostSums upto = calc.cumulative();
    EXPECT_EQ(fmt_ped(upto.tt), "18.47");  // tier 1's estimate, 6.12, plus tier 2

    TierCalculator empty(Json::array(), "Weapon");
    EXPECT_FALSE(empty.has_tier(empty.selected()));
    EXPECT_TRUE(empty.rows().empty());
    EXPECT_EQ(empty.cumulative().total, 0.0);
}

TEST(WikiCostCalculators, TierCalculatorHandsEachChangeToOneSave) {
    TierCalculator calc(rifle_tiers(), "ArmorSet");
    calc.load_store(Json());
    ASSERT_TRUE(calc.select(2));
    ASSERT_TRUE(calc.set_markup(1, 130.0));
    ASSERT_TRUE(calc.set_markup(1, 140.0));
    ASSERT_TRUE(calc.select(3));
    ASSERT_TRUE(calc.set_markup(0, 110.0));

    const TierStoreChanges first = calc.take_changes();
    EXPECT_EQ(first.family, "ArmorSet");
    EXPECT_EQ(first.source, MarkupSource::custom);
    const std::map<std::pair<int, int>, double> cells{{{2, 1}, 140.0}, {{3, 0}, 110.0}};
    EXPECT_EQ(first.cells, cells);
    EXPECT_TRUE(calc.take_changes().cells.empty());

    // A reload keeps what was changed here over the stored values.
    ASSERT_TRUE(calc.set_markup(0, 125.0));
    calc.load_store(Json::parse(R"({"ArmorSet": {"3": [90, 95]}})"));
    EXPECT_DOUBLE_EQ(calc.markup(0), 125.0);
    EXPECT_DOUBLE_EQ(calc.markup(1), 95.0);
}

TEST(WikiCostCalculators, ConstructionCalculatorTakesStoredMarkupsByName) {
    const Json materials = Json::parse(R"([
        {"Item": {"Name": "Iron Ingot", "Properties": {"Economy": {"MaxTT": 0.5}}}, "Amount": 4},
        {"Item": {"Name": "Oil", "Properties": {"Economy": {"MaxTT": 0.1}}}, "Amount": 10},
        {"Item": {"Name": "Wool", "Properties": {"Economy": {"MaxTT": 0.2}}}, "Amount": 5}])");
    ConstructionCalculator calc(materials);
    ASSERT_EQ(calc.lines().size(), 3u);
    calc.begin_store_load();
    EXPECT_FALSE(calc.store_loaded());

    const auto shown = calc.load_store({{"Iron Ingot", 150.0}, {"Oil", 100.0}, {"Unused", 300.0}});
    EXPECT_TRUE(calc.store_loaded());
    EXPECT_EQ(shown, (std::vector<std::pair<int, double>>{{0, 150.0}}));
    EXPECT_DOUBLE_EQ(calc.row_cost(0), 3.0);
    EXPECT_DOUBLE_EQ(calc.markup(2), 100.0);

    EXPECT_FALSE(calc.set_markup(3, 200.0));
    EXPECT_FALSE(calc.set_markup(-1, 200.0));
    ASSERT_TRUE(calc.set_markup(2, 200.0));
    const ConstructionTotals totals = calc.totals();
    EXPECT_DOUBLE_EQ(totals.tt, 4.0);
    EXPECT_DOUBLE_EQ(totals.total, 3.0 + 1.0 + 2.0);

    EXPECT_EQ(calc.take_changes(), (BlueprintChanges{{"Wool", 200.0}}));
    EXPECT_TRUE(calc.take_changes().empty());
}

}  // namespace
}  // namespace vardant::data
