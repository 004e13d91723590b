// Skill and profession calculations, badges, ranks and the page's listing
// rules, checked against the worked examples.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/core/numbers.h"
#include "client/skills/skill_calculations.h"
#include "client/skills/skill_entries.h"
#include "client/skills/skill_listing.h"
#include "client/skills/skill_ranks.h"

namespace vardant::skills {
namespace {

Json json(const char* text) { return Json::parse(text); }

// Builds an entry directly, without normalise_skill_entries(), so the calculation tests do not
// depend on the parsing rules. Only the name is required; a case states just the fields it is
// about.
SkillEntry skill(std::string name, std::optional<std::string> category = std::nullopt,
                 std::optional<double> hp = std::nullopt, std::vector<WeightedName> professions = {},
                 bool hidden = false) {
    SkillEntry entry;
    entry.name = std::move(name);
    entry.category = std::move(category);
    entry.hp_increase = hp;
    entry.professions = std::move(professions);
    entry.is_hidden = hidden;
    return entry;
}

// The weight stays Json so that a case can pass null as well as a number.
WeightedName weighted(std::string name, Json weight) {
    return WeightedName{std::move(name), std::move(weight)};
}

TEST(SkillEntries, NormaliseTakesTheDocumentedFields) {
    auto entries = normalise_skill_entries(json(R"([
      {"Name": "Aim", "Category": {"Name": "Combat"}, "Properties": {"HpIncrease": 500, "IsHidden": true,
       "IsExtractable": false}, "Professions": [{"Weight": 5, "Profession": {"Name": "P"}}, {"Weight": 0.5, "Name": "Q"},
       {"Weight": null}, {"Weight": "3", "Profession": "x", "Name": "R"}]},
      {"Name": "", "Category": "Combat"},
      {"Category": "Combat"},
      {"Name": 7},
      {"Name": "Rifle", "Category": "Combat", "Properties": {"HpIncrease": "9", "IsHidden": "yes", "IsExtractable": 0}},
      {"Name": "Plain", "Category": {"Id": 3}, "Professions": null}
    ])"));
    // Six records go in. The ones with an empty, missing or numeric Name are dropped and the rest
    // keep their order: Aim, Rifle, Plain.
    ASSERT_EQ(entries.size(), 3u);
    const auto& aim = entries[0];
    EXPECT_EQ(aim.category, "Combat");
    EXPECT_EQ(aim.hp_increase, 500.0);
    EXPECT_TRUE(aim.is_hidden);
    EXPECT_FALSE(aim.is_extractable);
    // Elements of the list are kept even without a name or a usable weight, unlike the records
    // themselves. The name comes from Profession.Name, or from the element's own Name when
    // Profession is absent (Q) or is not an object (R).
    ASSERT_EQ(aim.professions.size(), 4u);
    EXPECT_EQ(aim.professions[0].name, "P");
    EXPECT_EQ(aim.professions[0].weight_text(), "5");
    EXPECT_EQ(aim.professions[1].weight_text(), "0.5");
    EXPECT_EQ(aim.professions[2].name, "");
    EXPECT_EQ(aim.professions[2].weight_value(), 0.0);
    EXPECT_EQ(aim.professions[3].name, "R");
    // A weight given as text is not converted: "3" counts as 0, just as null does.
    EXPECT_EQ(aim.professions[3].weight_value(), 0.0);

    const auto& rifle = entries[1];
    // A property of the wrong type is ignored, not coerced: "9" gives no HP value, "yes" does not
    // hide the skill, and the number 0 does not make it non-extractable.
    EXPECT_EQ(rifle.hp_increase, std::nullopt);
    EXPECT_FALSE(rifle.is_hidden);
    EXPECT_TRUE(rifle.is_extractable);
    // A category object without a Name gives no category, and null for the professions gives an
    // empty list.
    EXPECT_EQ(entries[2].category, std::nullopt);
    EXPECT_TRUE(entries[2].professions.empty());

    auto professions = normalise_profession_entries(json(R"([
      {"Name": "Evader", "Category": "Defense", "Skills": [{"Weight": 1, "Skill": {"Name": "Evade"}}, {"Name": "Aim"}]},
      {"Name": "Trader"}
    ])"));
    ASSERT_EQ(professions.size(), 2u);
    EXPECT_EQ(professions[0].skills[1].name, "Aim");
    // Aim's element has no Weight at all, which reads as 0.
    EXPECT_EQ(professions[0].skills[1].weight_text(), "0");
    EXPECT_TRUE(professions[1].skills.empty());
    // A null answer is an empty list, whereas an object in place of the list throws, as the next
    // test shows.
    EXPECT_TRUE(normalise_skill_entries(Json()).empty());
}

// One record of a wrong shape once emptied the whole Skills page.
TEST(SkillEntries, WhatHasAnUnexpectedShapeIsLeftOut) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
        // Length of the list in the last entry that was kept. In the final case the 3 and the null
        // are left out and the object stays, which makes 1.
        size_t professions_of_last;
    };
    const Case cases[] = {
        {R"(["Aim", null, 7, [], {"Name": "Aim"}])", {"Aim"}, 0},
        {R"([{"Name": "Aim", "Properties": []}])", {"Aim"}, 0},
        {R"([{"Name": "Aim", "Properties": "x", "Category": 3}])", {"Aim"}, 0},
        {R"([{"Name": "Aim", "Professions": {}}])", {"Aim"}, 0},
        {R"([{"Name": 5}, {"Name": "Aim", "Professions": [3, null, {"Profession": {"Name": "Ranger"}}]}])",
         {"Aim"},
         1},
    };
    for (const Case& c : cases) {
        const SkillEntries entries = normalise_skill_entries(json(c.text));
        std::vector<std::string> names;
        for (const auto& entry : entries) names.push_back(entry.name);
        EXPECT_EQ(names, c.names) << c.text;
        if (!entries.empty()) {
            EXPECT_EQ(entries.back().professions.size(), c.professions_of_last) << c.text;
        }
    }
    // Tolerance applies to the records inside the list. An answer that is not a list at all is an
    // error, even if it looks like a valid record.
    EXPECT_THROW(normalise_skill_entries(json(R"({"Name": "Aim"})")), std::runtime_error);
    const auto professions = normalise_profession_entries(
        json(R"([null, {"Name": "P", "Skills": "Aim"}, {"Name": "Q", "Skills": [1]}])"));
    // The null record goes, but P and Q stay: skills that are not a list, or a list element that
    // is not an object, cost only the skills and not the profession.
    ASSERT_EQ(professions.size(), 2u);
    EXPECT_TRUE(professions[0].skills.empty());
    EXPECT_TRUE(professions[1].skills.empty());
}

// The level is the sum of value times weight, divided by 10000. Values lose their fraction first,
// and attributes then count twenty times. In the first case A gives 1234 * 50 = 61700 and B gives
// 30 * 20 * 50 = 30000, together 91700, so the level is 9.17. Cutting B's fraction after the
// factor would give 610 instead of 600 and a level of 9.22.
TEST(ProfessionLevel, WorkedExamples) {
    SkillEntries metadata = {skill("A", "Combat"), skill("B", "Attributes")};
    // Membership comes from the category "Attributes" alone, so B is in the set and A is not.
    AttributeSkills attributes = build_attribute_skill_set(metadata);
    EXPECT_EQ(attributes, (AttributeSkills{"B"}));
    struct Case {
        const char* name;
        SkillValues values;
        std::vector<WeightedName> skills;
        double level;
    } cases[] = {
        {"A w50 and attribute B w50",
         {{"A", 1234.9}, {"B", 30.5}},
         {weighted("A", 50), weighted("B", 50)},
         9.17},
        {"fraction cut off", {{"A", 0.99}}, {weighted("A", 1)}, 0.0},
        {"attribute counts twenty times", {{"B", 10}}, {weighted("B", 1)}, 0.02},
        {"no skills", {{"A", 100}}, {}, 0.0},
        {"weight null", {{"A", 100}}, {weighted("A", Json())}, 0.0},
        {"skill not held", {}, {weighted("A", 5)}, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(calculate_profession_level(c.values, c.skills, attributes), c.level, 1e-12) << c.name;
    }
    ProfessionEntries professions = {
        ProfessionEntry{"P", std::nullopt, {weighted("A", 50), weighted("B", 50)}},
        ProfessionEntry{"Q", std::nullopt, {}}, ProfessionEntry{"P", std::nullopt, {weighted("A", 1)}}};
    auto levels = calculate_all_profession_levels({{"A", 1234.9}, {"B", 30.5}}, professions, &metadata);
    // With the first P entry the level would be 9.17; the last one has A at weight 1, so 1234 /
    // 10000 = 0.1234.
    EXPECT_NEAR(levels.at("P"), 0.1234, 1e-12);  // the later entry of one name wins
    EXPECT_EQ(levels.at("Q"), 0.0);
    // Without metadata no skill is known to be an attribute, so B counts once: 10 * 50 / 10000 =
    // 0.05. With the factor of twenty it would be 1.
    auto without_metadata = calculate_all_profession_levels({{"B", 10}}, {professions[0]});
    EXPECT_NEAR(without_metadata.at("P"), 0.05, 1e-12);
}

TEST(SkillBadges, HpLootAndDefenceLevels) {
    // The cases sit on the edges between levels: 800 is still high and 801 ineffective, 500 is
    // high and 499.9 medium, 200 is medium. Zero and a missing value both give no badge.
    struct HpCase {
        std::optional<double> hp;
        const char* level;  // nullptr: no badge
    } hp_cases[] = {{801, "ineffective"}, {800, "high"}, {500, "high"}, {499.9, "medium"},
                    {200, "medium"},      {150, "low"},  {0, nullptr},  {std::nullopt, nullptr}};
    for (const auto& c : hp_cases) {
        auto badges = get_skill_badges("S", {skill("S", std::nullopt, c.hp)});
        if (!c.level) {
            EXPECT_TRUE(badges.empty());
            continue;
        }
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_EQ(badges[0], (Badge{"hp", c.level, "HP", *c.hp}));
    }

    // The strongest looter profession decides the loot badge and the strongest defence profession
    // the defence badge: Animal 0.3 and Robot 0.9 give 0.9. On a tie Evader comes before Jammer.
    // Loot turns from low to medium between 0.39 and 0.4. If a profession is listed twice, the
    // later weight replaces the earlier one, so Jammer 0.9 followed by 0 leaves no badge.
    struct WeightCase {
        std::vector<WeightedName> professions;
        std::optional<Badge> badge;
    } weight_cases[] = {
        {{weighted("Animal Looter", 0.3), weighted("Robot Looter", 0.9)}, Badge{"loot", "high", "Loot", 0.9}},
        {{weighted("Mutant Looter", 0.4)}, Badge{"loot", "medium", "Loot", 0.4}},
        {{weighted("Animal Looter", 0.39)}, Badge{"loot", "low", "Loot", 0.39}},
        {{weighted("Evader", 0.5), weighted("Jammer", 0.5)}, Badge{"defense", "medium", "Eva", 0.5}},
        {{weighted("Dodger", 0.8), weighted("Evader", 0.2)}, Badge{"defense", "high", "Dod", 0.8}},
        {{weighted("Jammer", 0.1)}, Badge{"defense", "low", "Jam", 0.1}},
        {{weighted("Jammer", 0.9), weighted("Jammer", 0)}, std::nullopt},  // a later element wins
        {{}, std::nullopt},
    };
    for (const auto& c : weight_cases) {
        auto badges = get_skill_badges("S", {skill("S", std::nullopt, std::nullopt, c.professions)});
        if (!c.badge) {
            EXPECT_TRUE(badges.empty());
            continue;
        }
        ASSERT_EQ(badges.size(), 1u);
        EXPECT_EQ(badges[0], *c.badge);
    }

    // The order of the badges is fixed as HP, loot, defence; here Jammer is listed before Robot
    // Looter and still comes last.
    auto all = get_skill_badges(
        "S", {skill("S", std::nullopt, 300, {weighted("Jammer", 0.5), weighted("Robot Looter", 0.8)})});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].label, "HP");
    EXPECT_EQ(all[1].label, "Loot");
    EXPECT_EQ(all[2].label, "Jam");
    // A skill name that the metadata lacks gives no badges and no error.
    EXPECT_TRUE(get_skill_badges("Unknown", {skill("S", std::nullopt, 300)}).empty());
}

// Progress is the share of the way from the current threshold to the next: 80 points lie between
// Inept at 40 and Green at 120, so (80 - 40) / 80 gives 50. The last rank has no next threshold
// and shows 100. Zero and negative points are "Inexperienced" even though Newbie starts at 0.
TEST(SkillRanks, RankAndProgress) {
    std::vector<RankThreshold> ranks = {{"Newbie", 0}, {"Inept", 40}, {"Green", 120}, {"Beginner", 250}};
    struct Case {
        double points;
        const char* rank;
        double progress;
    } cases[] = {{0, "Inexperienced", 0}, {-3, "Inexperienced", 0}, {20, "Newbie", 50},
                 {40, "Inept", 0},        {80, "Inept", 50},        {119.99, "Inept", 99.9875},
                 {250, "Beginner", 100},  {300, "Beginner", 100}};
    for (const auto& c : cases) {
        auto result = rank_and_progress(c.points, ranks);
        EXPECT_EQ(result.rank, c.rank) << c.points;
        EXPECT_NEAR(result.progress, c.progress, 1e-9) << c.points;
    }
    // The bar has a scale of 1000 and the value is cut, not rounded: 99.9875 percent becomes 999.
    // Rounding would show a full bar before the next rank is reached.
    EXPECT_EQ(progress_bar_value(rank_and_progress(119.99, ranks).progress), 999);

    // When the first threshold is above zero, points below it already carry that rank, and
    // progress is measured from zero: 5 of 10 is 50. At 10 the count starts again towards 30.
    std::vector<RankThreshold> above_zero = {{"R1", 10}, {"R2", 30}};
    EXPECT_EQ(rank_and_progress(5, above_zero).rank, "R1");
    EXPECT_DOUBLE_EQ(rank_and_progress(5, above_zero).progress, 50);
    EXPECT_DOUBLE_EQ(rank_and_progress(10, above_zero).progress, 0);
    EXPECT_EQ(rank_and_progress(35, above_zero).rank, "R2");
    EXPECT_DOUBLE_EQ(rank_and_progress(35, above_zero).progress, 100);
    // With no thresholds at all the result is still a usable rank name.
    EXPECT_EQ(rank_and_progress(35, {}).rank, "Inexperienced");
}

TEST(SkillRanks, ThresholdRows) {
    // Two shapes of answer are accepted: an object with Table.Rows using Name and Skill, and a
    // plain list using name and threshold. They differ on gaps: a table row with a null Skill is
    // dropped, while a list element without a threshold counts as 0.
    struct Case {
        const char* answer;
        // Sorted by threshold, with fractions cut: 40.9 becomes 40. Numeric text such as "40" is
        // converted here, unlike in the weights of professions. B and C then tie at 40 and keep
        // the order of the answer.
        std::vector<RankThreshold> rows;
    } cases[] = {
        {R"({"Table": {"Rows": [{"Name": "B", "Skill": 40.9}, {"Name": "A", "Skill": 0}, {"Name": "C", "Skill": "40"}]}})",
         {{"A", 0}, {"B", 40}, {"C", 40}}},
        {R"({"Table": {"Rows": [{"Name": "A", "Skill": "x"}]}})", {}},
        {R"({"Table": {"Rows": [{"Skill": 3}]}})", {}},
        {R"({"Table": {"Rows": [{"Name": "A", "Skill": null}]}})", {}},
        {R"({"Table": {}})", {}},
        {R"({})", {}},
        {R"([{"name": "B", "threshold": 9}, {"name": "A"}])", {{"A", 0}, {"B", 9}}},
        {R"([])", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(load_rank_thresholds(json(c.answer)), c.rows) << c.answer;
}

TEST(SkillListing, GridColumnsAndProfessionCardNumbers) {
    // 391 and 392 mark the exact width at which a second column fits. Width 0 still gives one
    // column, so a caller can divide by the result.
    for (auto [width, columns] : {std::pair{200, 1}, {391, 1}, {392, 2}, {1000, 5}, {0, 1}}) {
        EXPECT_EQ(grid_columns(width), columns) << width;
    }
    auto text = profession_level_text(9.17);
    EXPECT_EQ(text.level_line, "Level 9");
    EXPECT_EQ(text.level_value, "9.17");
    // The bar shows the part after the whole level on a scale of 1000: 9.17 leaves 0.17, which is
    // 170.
    EXPECT_EQ(text.bar, 170);
    EXPECT_EQ(profession_level_text(0.0).level_line, "Level 0");
    EXPECT_EQ(category_heading(std::nullopt), "Uncategorized");
}

TEST(SkillListing, SkillSortsAndFilter) {
    SkillEntries metadata = {
        skill("A", "Z", 0, {weighted("Evader", 0.2), weighted("Animal Looter", 0.1)}),
        skill("B", std::nullopt, 150, {weighted("Jammer", 0.7)}),
        skill("C", "Z", std::nullopt, {weighted("Robot Looter", 0.9), weighted("Evader", 0.9)}),
        skill("D", "M", 20, {weighted("Dodger", 0.2), weighted("Evader", 0.95)}),
        skill("H", "M", 10, {weighted("Evader", 1)}, true),
    };
    // B has no value and sorts as the lowest level. H is hidden in the metadata and is missing
    // from the results below unless a profession is filtered for.
    SkillValues values = {{"A", 5}, {"C", 50}, {"D", 5}};
    auto names = [](const SkillEntries& list) {
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e.name);
        return out;
    };
    using V = std::vector<std::string>;
    // Skills without a category come first, so B leads, followed by M and then Z.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::category, std::nullopt)),
              (V{"B", "D", "A", "C"}));
    // Highest value first; A and D tie at 5 and stay in the order of the metadata.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::level, std::nullopt)),
              (V{"C", "A", "D", "B"}));
    // Ascending, so D with 20 comes before B with 150. A's 0 and C's missing value mean no
    // contribution and go to the end instead of the front.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::hp_contribution, std::nullopt)),
              (V{"D", "B", "A", "C"}));
    // The first of Evader/Dodger/Jammer decides: D's Dodger 0.2, not its Evader 0.95.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::defense, std::nullopt)),
              (V{"C", "B", "A", "D"}));
    // C has 0.9 and A 0.1; B and D have no looter profession and follow in metadata order.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::looter, std::nullopt)),
              (V{"C", "A", "B", "D"}));
    // A profession filter brings the hidden H back, since it belongs to Evader. B has only Jammer
    // and drops out.
    EXPECT_EQ(names(filtered_skills(metadata, values, SkillSort::category, "Evader")),
              (V{"D", "H", "A", "C"}));
}

TEST(SkillListing, ProfessionFilterAndSorts) {
    SkillEntries metadata = {skill("Aim", "Combat"), skill("Agility", "Attributes")};
    ProfessionEntries professions = {
        ProfessionEntry{"Sniper", "Combat", {weighted("Aim", 50), weighted("Agility", 50)}},
        ProfessionEntry{"Looter", std::nullopt, {weighted("Perception", 1)}},
        ProfessionEntry{"Evader", "Defense", {weighted("Aim", 0.5)}},
    };
    SkillValues values = {{"Aim", 1234.9}, {"Agility", 30.5}};
    // As with skills, the entry without a category comes first, then Combat before Defense. The
    // level shown is calculated with the attribute rule, because the metadata puts Agility under
    // "Attributes".
    auto shown = filtered_professions(professions, metadata, values, ProfessionSort::category, std::nullopt);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].entry.name, "Looter");
    EXPECT_EQ(shown[1].entry.name, "Sniper");
    EXPECT_EQ(format_fixed(shown[1].level, 2), "9.17");
    // The filter keeps professions that use Aim, which removes Looter. Sniper's 9.17 is then ahead
    // of Evader's 1234 * 0.5 / 10000 = 0.0617.
    auto by_level = filtered_professions(professions, metadata, values, ProfessionSort::level, "Aim");
    ASSERT_EQ(by_level.size(), 2u);
    EXPECT_EQ(by_level[0].entry.name, "Sniper");
    EXPECT_EQ(by_level[1].entry.name, "Evader");
    auto by_count =
        filtered_professions(professions, metadata, values, ProfessionSort::skill_count, std::nullopt);
    // Sniper has two skills and the others one each; only the first place is checked, as the rest
    // tie.
    EXPECT_EQ(by_count[0].entry.name, "Sniper");
}

TEST(SkillListing, HistoryBoundsAndRows) {
    using namespace std::chrono;
    auto now = sys_days{year{2026} / 3 / 8} + hours(12) + microseconds(250000);
    struct Case {
        const char* period;
        // Periods are fixed numbers of days, not calendar months: 1m goes back 30 days from 8
        // March to 6 February, and 3m goes back 90 days to 8 December. A period that is not known,
        // such as "2w", sets no lower bound, just like "All".
        std::optional<std::string> from;
    } cases[] = {{"1w", "2026-03-01T12:00:00.250000+00:00"},
                 {"1m", "2026-02-06T12:00:00.250000+00:00"},
                 {"3m", "2025-12-08T12:00:00.250000+00:00"},
                 {"All", std::nullopt},
                 {"2w", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(history_from_date(now, c.period), c.from) << c.period;
    // With no microseconds the fraction is left out entirely instead of being written as zeros.
    EXPECT_EQ(history_from_date(sys_days{year{2026} / 3 / 8} + hours(12), "1w"), "2026-03-01T12:00:00+00:00");

    Json entries = json(R"([
      {"imported_at": "2026-03-01T12:34:56Z", "skill_name": "Aim", "new_value": 1200},
      {"imported_at": "2026-03-01", "skill_name": "Agility", "new_value": "x"},
      {"imported_at": null, "new_value": 2.5},
      {"skill_name": "Aim"}
    ])");
    auto rows = history_rows(entries);
    // No record is dropped, however little it holds. A timestamp loses its T and Z, a date alone
    // stays as it is, and a value that is not a number shows as 0.00.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].date, "2026-03-01 12:34:56");
    EXPECT_EQ(rows[0].value, "1200.00");
    EXPECT_EQ(rows[1].date, "2026-03-01");
    EXPECT_EQ(rows[1].value, "0.00");
    EXPECT_EQ(rows[2].date, "");
    EXPECT_EQ(rows[2].skill, "");
    EXPECT_EQ(rows[2].value, "2.50");
    // Skills are counted by distinct name: Aim appears twice, so three records make two skills.
    EXPECT_EQ(history_summary(json(R"([{"skill_name": "Aim"}, {"skill_name": "B"}, {"skill_name": "Aim"}])")),
              "Loaded 3 records across 2 skills.");
}

}  // namespace
}  // namespace vardant::skills
