// The tier model: estimates of unrecorded tiers, the row order, the PED
// format and the calculator's sums over the worked rifle example.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/data/markup_stores.h"
#include "client/data/wiki_tiers.h"
#include "client/platform/file_system.h"
#include "tests/support/fixture_paths.h"

namespace vardant::data {
namespace {

// A malformed fixture makes the parser throw, which ends the calling test and not just one
// expectation.
Json load_fixture(const char* name) {
    return Json::parse(platform::read_file_bytes(test::fixture_path(std::string("wiki/tiers/") + name)));
}

// "Name xAmount" of each material, in the record's order.
std::vector<std::string> materials_of(const Json& record) {
    std::vector<std::string> out;
    for (const Json& row : record["Materials"]) {
        // dump() prints the amount as JSON, so an integer gives "x7" and a float would give
        // "x7.0". The expected texts thus check the number kind too.
        out.push_back(row["Material"]["Name"].get<std::string>() + " x" + row["Amount"].dump());
    }
    return out;
}

TEST(WikiTiers, EstimatesTheMissingTiersOfTheRifle) {
    const Json tiers = extrapolate_tiers(load_fixture("rifle_t2.json"), "Weapon");
    // One recorded tier is enough to fill the whole range from 1 to 10.
    ASSERT_EQ(tiers.size(), 10u);
    using Names = std::vector<std::string>;
    const std::vector<std::pair<int, Names>> cases{
        {1,
         {"Tier 1 Component x7", "Pile of Garnets x2", "Blazar Fragment x100", "Lysterium Ingot x120",
          "Melchi Crystal x38"}},
        {3,
         {"Tier 3 Component x10", "Pile of Opals x6", "Blazar Fragment x300", "Caldorite Ingot x21",
          "Lytairian Powder x12"}},
        {4,
         {"Tier 4 Component x10", "Pile of Opals x8", "Blazar Fragment x400", "Gazzurdite Ingot x19",
          "Root Acid x9"}},
        {10,
         {"Tier 10 Component x4", "Pile of Diamonds x8", "Blazar Fragment x1000", "Gold Ingot x12",
          "Antimagnetic Oil x8"}},
    };
    for (const auto& [tier, expected] : cases) {
        // The records are sorted by tier with one for each number, so tier n sits at index n - 1.
        const Json& record = tiers[tier - 1];
        EXPECT_EQ(tier_number(record), tier);
        EXPECT_EQ(materials_of(record), expected) << "tier " << tier;
        EXPECT_EQ(record["Name"], "Sample Rifle Tier " + std::to_string(tier));
        EXPECT_EQ(record["Properties"]["IsExtrapolated"], true);
    }
    // The recorded tier stays as it was, unmarked.
    EXPECT_EQ(tiers[1], load_fixture("rifle_t2.json")[0]);
    // Estimates carry the table's TT value.
    EXPECT_EQ(tiers[0]["Materials"][3]["Material"]["Properties"]["Economy"]["MaxTT"], 0.03);
}

TEST(WikiTiers, EstimateNamesFamiliesAndReferencesWithoutEstimates) {
    Json bare = load_fixture("rifle_t2.json");
    // With no item name before "Tier 2" the estimates must be named by tier alone, without a
    // leading blank.
    bare[0]["Name"] = "Tier 2";
    EXPECT_EQ(extrapolate_tiers(bare, "Weapon")[2]["Name"], "Tier 3");

    // Any key without its own lists has the weapon materials.
    EXPECT_EQ(extrapolate_tiers(load_fixture("rifle_t2.json"), "WeaponAmplifier"),
              extrapolate_tiers(load_fixture("rifle_t2.json"), "Weapon"));
    const Json armor = extrapolate_tiers(load_fixture("rifle_t2.json"), "ArmorSet");
    // No reference row of Frigulite: 0.1 per fragment, scaled to Blausariam.
    EXPECT_EQ(materials_of(armor[0])[3], "Blausariam Ingot x83");
    EXPECT_EQ(materials_of(extrapolate_tiers(load_fixture("rifle_t2.json"), "Excavator")[0])[3],
              "Simple 1 Conductors x33");

    // Best record with two materials: unchanged and unsorted.
    EXPECT_EQ(extrapolate_tiers(load_fixture("two_mats.json"), "Weapon"), load_fixture("two_mats.json"));
    // A reference tier outside the tables gives no estimates.
    EXPECT_EQ(extrapolate_tiers(load_fixture("tier12.json"), "Weapon"), load_fixture("tier12.json"));
    // An empty list and a null value both give an empty array, so callers can loop over the result
    // without a check.
    EXPECT_EQ(extrapolate_tiers(Json::array(), "Weapon"), Json::array());
    EXPECT_EQ(extrapolate_tiers(Json(), "Weapon"), Json::array());
}

TEST(WikiTiers, RecordedTierUnderThreeMaterialsIsFollowedByItsEstimate) {
    Json tiers = load_fixture("rifle_t2.json");
    // A record with one material is too thin to replace the estimate, so both are kept for tier 5.
    // Ten numbers, the second tier 5 and the record without a number make 12.
    tiers.push_back(Json::parse(R"({"Name": "Sample Rifle Tier 5", "Properties": {"Tier": 5},
        "Materials": [{"Material": {"Name": "Erdorium Ingot"}, "Amount": 3}]})"));
    tiers.push_back(Json::parse(R"({"Name": "Loose"})"));
    const Json result = extrapolate_tiers(tiers, "Weapon");
    ASSERT_EQ(result.size(), 12u);
    EXPECT_EQ(result[0]["Name"], "Loose");  // no number sorts first
    // "Loose" takes index 0 and tiers 1 to 4 follow, which puts the recorded tier 5 at index 5 and
    // its estimate right behind it. That order is what lets the estimate win in tier_map.
    EXPECT_EQ(result[5]["Materials"].size(), 1u);
    EXPECT_EQ(result[6]["Properties"]["IsExtrapolated"], true);
    EXPECT_EQ(tier_number(result[6]), 5);
    // The calculators keep the last record of a number: the estimate.
    const auto map = tier_map(result);
    // "Loose" has no tier number and gets no entry in the map, so 12 records shrink to 10.
    EXPECT_EQ(map.size(), 10u);
    EXPECT_EQ(map.at(5)["Materials"].size(), 5u);
}

// The class is the sort key of the rows: 0 for ingots and conductors, 1 for crystals and oils, 2
// for piles, 3 for fragments, 4 for tier components, 5 for the rest. A component needs a complete
// number after "Tier", so "Tier 1x Component" falls to 5.
TEST(WikiTiers, ClassifiesMaterialsIntoRowOrder) {
    const std::vector<std::pair<std::string, int>> cases{
        {"Tier 12 Component", 4},
        {"Pile of Quartz", 2},
        {"Blazar Fragment", 3},
        {"Melchi Crystal", 1},
        {"Erdorium Ingot", 0},
        {"Shrapnel", 5},
        {"<Unknown Material>", 5},
        {"", 5},
        {"Tier Component", 5},
        {"Tier 1x Component", 5},
        {"Oil", 1},
        {"Simple 4 Conductors", 0},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(classify_material(name), expected) << name;

    std::vector<std::string> names;
    // The row order also fixes the slot numbers of the custom markups, so a change in the sorting
    // would attach stored percentages to other materials.
    for (const TierRow& row : tier_rows(load_fixture("rifle_t2.json")[0])) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Ganganite Ingot", "Garcen Lubricant", "Pile of Garnets",
                                               "Blazar Fragment", "Tier 2 Component"}));
}

TEST(WikiTiers, FormatsPed) {
    // A small negative value must not print as "-0.00". The nearest double to 1.005 lies slightly
    // below it, so it rounds down to 1.00.
    const std::vector<std::pair<double, std::string>> cases{
        {-0.001, "0.00"}, {1.005, "1.00"}, {0.002, "0.00"}, {14.542, "14.54"}, {-2.5, "-2.50"}, {0, "0.00"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(fmt_ped(value), expected) << value;
}

// The expected amounts are formatted texts, so the cases compare what a user reads and not raw
// doubles. The costs are matched from the first row on, and a shorter list leaves the later rows
// unchecked.
struct SumCase {
    std::string name;
    MarkupSource source;
    int tier;
    std::vector<std::string> costs;  // empty: not checked
    std::string tt, mu, total;
};

TEST(WikiTiers, SumsTheWorkedRifleCosts) {
    const auto tiers = tier_map(extrapolate_tiers(load_fixture("rifle_t2.json"), "Weapon"));
    // For tier 2, slot 0 (Ganganite Ingot) is at 120 percent and slot 2 (Pile of Garnets) at 200
    // percent. Other slots count as 100.
    const CustomMarkups custom{{2, {{0, 120.0}, {2, 200.0}}}};
    MarkupSources sources;
    // A price of 0 counts as no price, yet the item's id is still recorded. The entry without a
    // name adds nothing.
    read_market_items(Json::parse(R"([{"i": 1000036, "n": "Ganganite Ingot", "w": 150.0},
                                      {"i": 1000017, "n": "Lysterium Ingot", "w": 0}, {"w": 5}])"),
                      sources);
    EXPECT_EQ(sources.market_prices.size(), 1u);
    EXPECT_EQ(sources.market_ids.at("Lysterium Ingot"), "1000017");

    // Tier 2 custom: 7.20 x 1.2 = 8.64 and 0.75 x 2 = 1.50, so the markup is 1.44 + 0.75 = 2.19 on
    // a TT of 12.35. With the market price of 150 the ingot costs 10.80, while the garnets, having
    // no market price, keep the custom 200.
    const std::vector<SumCase> cases{
        {"tier 2 custom",
         MarkupSource::custom,
         2,
         {"8.64", "3.00", "1.50", "0.00", "1.40"},
         "12.35",
         "2.19",
         "14.54"},
        {"tier 1 estimated",
         MarkupSource::custom,
         1,
         {"3.60", "1.52", "0.30", "0.00", "0.70"},
         "6.12",
         "0.00",
         "6.12"},
        {"tier 2 market",
         MarkupSource::market,
         2,
         {"10.80", "3.00", "1.50", "0.00", "1.40"},
         "12.35",
         "4.35",
         "16.70"},
        {"tier 2 inventory before the markups",
         MarkupSource::inventory,
         2,
         {"8.64"},
         "12.35",
         "2.19",
         "14.54"},
    };
    for (const SumCase& c : cases) {
        // Each case works on a copy, so the chosen source does not carry over to the next one or
        // to the inventory check below.
        MarkupSources with_source = sources;
        with_source.source = c.source;
        const auto found = custom.find(c.tier);
        // Tier 1 has no custom markups and passes a null pointer, which leaves its rows at their
        // TT cost.
        const auto costs = tier_row_costs(tier_rows(tiers.at(c.tier)), with_source,
                                          found != custom.end() ? &found->second : nullptr);
        for (size_t i = 0; i < c.costs.size(); ++i) EXPECT_EQ(fmt_ped(costs[i].cost), c.costs[i]) << c.name;
        const CostSums sums = sum_costs(costs);
        EXPECT_EQ(fmt_ped(sums.tt), c.tt) << c.name;
        EXPECT_EQ(fmt_ped(sums.markup()), c.mu) << c.name;
        EXPECT_EQ(fmt_ped(sums.total), c.total) << c.name;
    }

    MarkupSources inventory = sources;
    inventory.source = MarkupSource::inventory;
    read_inventory_markups(Json::parse(R"([{"item_id": 1000036, "markup": 130.0}, {"item_id": 5}])"),
                           inventory);
    const auto costs = tier_row_costs(tier_rows(tiers.at(2)), inventory, &custom.at(2));
    // The inventory markup of 130 replaces the custom 120 for the ingot: 7.20 x 1.3 = 9.36. The
    // markup sum becomes 2.16 + 0.75 = 2.91.
    EXPECT_EQ(fmt_ped(costs[0].cost), "9.36");
    EXPECT_EQ(fmt_ped(costs[2].cost), "1.50");  // no inventory value: custom 200 kept
    EXPECT_EQ(fmt_ped(sum_costs(costs).markup()), "2.91");
    EXPECT_EQ(fmt_ped(sum_costs(costs).total), "15.26");

    // Adds up the tiers from 1 to 2: TT 6.12 + 12.35 = 18.47. The markup is that of tier 2 alone,
    // as tier 1 has none, which gives 20.66 in total.
    const CostSums up_to_2 = cumulative_sums(tiers, 2, MarkupSources{}, custom);
    EXPECT_EQ(fmt_ped(up_to_2.tt), "18.47");
    EXPECT_EQ(fmt_ped(up_to_2.markup()), "2.19");
    EXPECT_EQ(fmt_ped(up_to_2.total), "20.66");
}

TEST(WikiTiers, RowsOfRecordsWithMissingValues) {
    // Each row lacks something different: an amount, the whole material, or values that are
    // present but null. All three must still become rows, with missing numbers read as 0 and a
    // missing name as "Unknown".
    const Json record = Json::parse(R"({"Materials": [{"Material": {"Name": "Oil"}}, {"Amount": 3},
        {"Material": {"Name": "Pile of Opals", "Properties": {"Economy": {"MaxTT": null}}}, "Amount": null}]})");
    const auto rows = tier_rows(record);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Oil");
    EXPECT_EQ(rows[0].amount, 0);
    EXPECT_EQ(rows[1].name, "Pile of Opals");
    // The unnamed row was second in the record and ends up last, because unknown names sort into
    // the final class.
    EXPECT_EQ(rows[2].name, "Unknown");
    EXPECT_EQ(rows[2].tt, 0.0);
    EXPECT_EQ(sum_costs(tier_row_costs(rows, MarkupSources{}, nullptr)).total, 0.0);
}

}  // namespace
}  // namespace vardant::data
