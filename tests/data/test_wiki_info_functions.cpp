// The mob functions the wiki and the item detail card share, and the texts
// and rows of the information views, on hand-worked records.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "client/data/wiki_info.h"
#include "client/data/wiki_mobs.h"

namespace vardant::data {
namespace {

// Builds one maturity record. A null level or health stays in Properties as null, whereas a null
// burn leaves out Attacks entirely, which is how the cases without a damage map are made. Boss is
// written just for bosses, so other records lack the key.
Json maturity(const char* name, Json level, Json health, Json burn, bool boss = false) {
    Json m = {{"Name", name}, {"Properties", {{"Level", level}, {"Health", health}}}};
    if (boss) m["Properties"]["Boss"] = true;
    if (!burn.is_null()) m["Attacks"] = Json::array({{{"Name", "Primary"}, {"Damage", {{"Burn", burn}}}}});
    return m;
}

// Feffoid's maturities, listed out of their health × level order.
Json feffoid_maturities() {
    // Health × level gives A 10, B 40, C 90, D 160 and E 250, the order the groups must follow.
    // The burns of 10.4 and 19.6 round to their neighbours' 10 and 20.
    return Json::array({maturity("C", 3, 30, 20), maturity("A", 1, 10, 10), maturity("E", 5, 50, 19.6),
                        maturity("B", 2, 20, 10.4), maturity("D", 4, 40, 20)});
}

// A missing result and an empty list of groups both become an empty list here, so a test that
// cares about the difference has to check the optional itself.
std::vector<std::vector<std::string>> group_names(const std::optional<std::vector<DamageGroup>>& groups) {
    std::vector<std::vector<std::string>> names;
    if (groups) {
        for (const auto& group : *groups) names.push_back(group.maturities);
    }
    return names;
}

TEST(WikiMobFunctions, DamageGroupsMergeNeighboursWithTheSameRoundedSpread) {
    const auto groups = get_damage_groups(feffoid_maturities(), "Primary");
    ASSERT_TRUE(groups);
    EXPECT_EQ(group_names(groups), (std::vector<std::vector<std::string>>{{"A", "B"}, {"C", "D", "E"}}));
    // A group keeps its first maturity's spread, unrounded, over all nine types.
    EXPECT_EQ((*groups)[0].spread.size(), 9u);
    EXPECT_EQ((*groups)[0].spread["Burn"], 10);
    EXPECT_EQ((*groups)[0].spread["Cut"], 0);
    EXPECT_EQ((*groups)[1].spread["Burn"], 20);

    struct Case {
        const char* what;
        Json maturities;
        std::vector<std::vector<std::string>> groups;
    };
    // In the boss case the products are None 0 (nulls count as 0), Tie1 1 × 4 and Tie2 2 × 2, then
    // Big 100; Boss has 1 and still goes last. The burns there all differ, so nothing merges and
    // the order stays visible. In the neighbour case X and Z share a spread, but Y lies between
    // them and keeps them apart.
    const std::vector<Case> cases{
        {"halves round to even: 10.5 → 10, 11.5 → 12",
         Json::array({maturity("X", 1, 1, 10), maturity("Y", 2, 1, 10.5), maturity("Z", 3, 1, 11.5)}),
         {{"X", "Y"}, {"Z"}}},
        {"only neighbours merge",
         Json::array({maturity("X", 1, 1, 10), maturity("Y", 2, 1, 30), maturity("Z", 3, 1, 10)}),
         {{"X"}, {"Y"}, {"Z"}}},
        {"bosses last, then health × level, ties in list order",
         Json::array({maturity("Boss", 1, 1, 5, true), maturity("Big", 10, 10, 7), maturity("Tie1", 1, 4, 9),
                      maturity("Tie2", 2, 2, 8), maturity("None", nullptr, nullptr, 6)}),
         {{"None"}, {"Tie1"}, {"Tie2"}, {"Big"}, {"Boss"}}},
        {"no damage map for the attack", Json::array({maturity("X", 1, 1, nullptr)}), {}},
        {"no maturities", Json(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(group_names(get_damage_groups(c.maturities, "Primary")), c.groups);
    }
    // An attack that none of the maturities has gives no result at all, not a group of zeros.
    EXPECT_FALSE(get_damage_groups(feffoid_maturities(), "Secondary"));
    Json unnamed = maturity("X", 1, 1, 3);
    // A maturity without a Name is still grouped, under the placeholder "Unknown".
    unnamed.erase("Name");
    EXPECT_EQ(group_names(get_damage_groups(Json::array({unnamed}), "Primary")),
              (std::vector<std::vector<std::string>>{{"Unknown"}}));
}

TEST(WikiMobFunctions, MaturityLabels) {
    struct Case {
        std::vector<std::string> names;
        size_t total;
        std::string label;
    };
    // The second value is the mob's number of maturities. A group that covers all of them needs no
    // label, hence the empty text for five of five and one of one. Two names are joined by a
    // comma; three shrink to the first and last with an en dash.
    for (const auto& c : std::vector<Case>{{{"A", "B"}, 5, "A, B"},
                                           {{"C", "D", "E"}, 5, "C \u2013 E"},
                                           {{"A", "B", "C", "D", "E"}, 5, ""},
                                           {{"A"}, 5, "A"},
                                           {{"A"}, 1, ""}}) {
        EXPECT_EQ(format_maturity_label(c.names, c.total), c.label);
    }
}

TEST(WikiMobFunctions, MaturityStats) {
    Json feffoid = {{"Maturities", feffoid_maturities()}};
    const MaturityStats stats = maturity_stats(feffoid);
    // The three results are separate optionals, so they are asserted before being dereferenced
    // below.
    ASSERT_TRUE(stats.level && stats.health && stats.hp_per_level);
    EXPECT_EQ(stats.level->lowest, 1);
    EXPECT_EQ(stats.level->highest, 5);
    EXPECT_EQ(stats.health->lowest, 10);
    EXPECT_EQ(stats.health->highest, 50);
    // Each Feffoid maturity has health of ten times its level, so this holds whichever of them
    // supplies the ratio.
    EXPECT_EQ(*stats.hp_per_level, 10.0);

    // Health 0 and level 0 still count for the ranges, never for health per level.
    Json odd = {{"Maturities", Json::array({maturity("A", 0, 50, nullptr), maturity("B", 5, 0, nullptr),
                                            maturity("C", 4, 60.5, nullptr)})}};
    const MaturityStats odd_stats = maturity_stats(odd);
    EXPECT_EQ(odd_stats.level->lowest, 0);
    EXPECT_EQ(odd_stats.health->lowest, 0);
    EXPECT_EQ(odd_stats.health->highest, 60.5);
    // A would divide by level 0 and B would bring the ratio down to 0. With both left out, C
    // remains: 60.5 / 4.
    EXPECT_EQ(*odd_stats.hp_per_level, 60.5 / 4);

    // A mob without the list, one with an empty list and a value that isn't an object lead to the
    // same three empty results, without an exception.
    for (const Json& mob : {Json::object(), Json{{"Maturities", Json::array()}}, Json("Feffoid")}) {
        const MaturityStats none = maturity_stats(mob);
        EXPECT_FALSE(none.level || none.health || none.hp_per_level);
    }
}

// The mob may be passed as an object with a Name or as plain text, since spawn records are read in
// both forms. A null level leaves the key out, unlike maturity above, which stores the null.
Json spawn_entry(const char* name, Json mob, Json level, bool boss = false) {
    Json properties = {{"Health", nullptr}};
    if (!level.is_null()) properties["Level"] = level;
    if (boss) properties["Boss"] = true;
    return {{"Maturity", {{"Name", name}, {"Mob", mob}, {"Properties", properties}}}};
}

// The entries are out of level order, Boss names its mob as plain text, and the last one belongs
// to another mob but shares the maturity name "Old".
Json feffoid_spawn() {
    const Json mob = {{"Name", "Feffoid"}};
    return {
        {"Id", 5001},
        {"Planet", {{"Name", "Calypso"}}},
        {"Maturities", Json::array({spawn_entry("Old", mob, 3), spawn_entry("Young", mob, 1),
                                    spawn_entry("Boss", "Feffoid", 4, true), spawn_entry("Mature", mob, 2),
                                    spawn_entry("Old", {{"Name", "Atrox"}}, nullptr)})}};
}

TEST(WikiMobFunctions, SpawnMaturitiesAndDifficulty) {
    // Sorted by level, the ordinary maturities are Young 1, Mature 2 and Old 3, which shrink to a
    // range with the boss added after it. The Atrox entry is filtered out. A mob with no entry in
    // the spawn gives "All", not empty text.
    EXPECT_EQ(spawn_maturities_for_mob(feffoid_spawn(), "Feffoid"), "Young-Old, Boss");
    EXPECT_EQ(spawn_maturities_for_mob(feffoid_spawn(), "Nobody"), "All");
    EXPECT_EQ(spawn_maturities_for_mob(Json::object(), "Feffoid"), "All");
    EXPECT_EQ(spawn_difficulty(feffoid_spawn()), std::make_pair(0, std::string("Very Low")));

    struct Case {
        std::vector<Json> levels;
        std::optional<std::pair<int, std::string>> difficulty;
    };
    // Upper limits are inclusive: 70 is still High and 70.5 is Very High. Levels 10 and 21
    // together make Medium although 15 alone is Low, so the lowest level doesn't decide. An entry
    // without a level gives no difficulty.
    const std::vector<Case> cases{
        {{5}, std::pair{0, "Very Low"}},
        {{15}, std::pair{1, "Low"}},
        {{35}, std::pair{2, "Medium"}},
        {{70}, std::pair{3, "High"}},
        {{70.5}, std::pair{4, "Very High"}},
        {{10, 21}, std::pair{2, "Medium"}},
        {{Json()}, std::nullopt},
    };
    for (const auto& c : cases) {
        Json spawn = {{"Maturities", Json::array()}};
        for (const Json& level : c.levels) spawn["Maturities"].push_back(spawn_entry("M", "Feffoid", level));
        EXPECT_EQ(spawn_difficulty(spawn), c.difficulty) << write_json(spawn);
    }
    // Bosses get a rank of their own above the level bands, even though these two have no level to
    // judge by.
    Json bosses = {{"Maturities", Json::array({spawn_entry("B", "Feffoid", nullptr, true),
                                               spawn_entry("C", "Feffoid", nullptr, true)})}};
    EXPECT_EQ(spawn_difficulty(bosses), std::make_pair(5, std::string("Boss")));
    EXPECT_FALSE(spawn_difficulty(Json::object()));
    EXPECT_FALSE(spawn_difficulty(Json{{"Maturities", Json::array()}}));
}

TEST(WikiMobFunctions, RangesAndAreaNames) {
    // The ranges depend on name, boss flag and order here, so the two fields in between get fixed
    // fillers.
    const auto entries = [](std::initializer_list<std::pair<const char*, bool>> list) {
        std::vector<MaturityEntry> result;
        for (const auto& [name, boss] : list) result.push_back({name, std::nullopt, 0, boss});
        return result;
    };
    EXPECT_EQ(format_maturity_range(entries({{"Young", false}, {"Mature", false}, {"Old", false}})),
              "Young-Old");
    // Two ordinary maturities are written out, while the three above shrink to first and last. The
    // boss isn't counted among them and is added by name.
    EXPECT_EQ(format_maturity_range(entries({{"Young", false}, {"Mature", false}, {"Boss", true}})),
              "Young, Mature, Boss");
    EXPECT_EQ(format_maturity_range({}), "");
    // Commas separate the mobs, and the part after the dash, their maturities, is dropped.
    EXPECT_EQ(parse_mob_area_name("Atrox - Young/Mature, Daikiba - Old"),
              (std::vector<std::string>{"Atrox", "Daikiba"}));
    EXPECT_TRUE(parse_mob_area_name("").empty());
}

TEST(WikiMobFunctions, Waypoints) {
    struct Case {
        const char* spawn;
        const char* waypoint;
    };
    // The planet's TechnicalName is used when it has text, otherwise its Name. A Longitude of 0
    // counts as missing and lets x take its place, giving 7 in the fourth case; with Coordinates
    // empty, x and y come from Data. What is still missing becomes 0. Numbers keep their JSON
    // form, so 500.0 isn't shortened.
    const std::vector<Case> cases{
        {R"({"Planet": {"Name": "Calypso", "Properties": {"TechnicalName": "calypso"}},
             "Properties": {"Coordinates": {"Longitude": 500.0, "Latitude": 300, "Altitude": null}}})",
         "/wp [calypso, 500.0, 300, 0, Feffoid]"},
        {R"({"Planet": {"Name": "Calypso"}})", "/wp [Calypso, 0, 0, 0, Feffoid]"},
        {R"({"Planet": {"Name": "Calypso", "Properties": {"TechnicalName": "calypso"}},
             "Properties": {"Coordinates": {}, "Data": {"x": 10, "y": 20}}})",
         "/wp [calypso, 10, 20, 0, Feffoid]"},
        {R"({"Planet": {"Name": "Calypso", "Properties": {"TechnicalName": ""}},
             "Properties": {"Coordinates": {"Longitude": 0, "x": 7, "Latitude": 1.5, "Altitude": 12}}})",
         "/wp [Calypso, 7, 1.5, 12, Feffoid]"},
        {"{}", "/wp [, 0, 0, 0, Feffoid]"},
    };
    for (const auto& c : cases) EXPECT_EQ(build_waypoint(Json::parse(c.spawn), "Feffoid"), c.waypoint);
}

TEST(WikiMobFunctions, BadgeTables) {
    EXPECT_EQ(frequency_rank("Always"), 0);
    // Both spellings are listed and share a rank. The lookup itself minds case, as the missing
    // style for the lower-case form shows.
    EXPECT_EQ(frequency_rank("Very rare"), frequency_rank("Very Rare"));
    EXPECT_EQ(frequency_rank("Sometimes"), UNLISTED_FREQUENCY_RANK);
    EXPECT_EQ(frequency_style("very rare"), nullptr);
    // Styles come back as pointers, null when nothing matches, so this one is asserted before its
    // label is read. A whole float such as 2.0 finds the same entry as 2, but numeric text isn't
    // converted.
    ASSERT_NE(density_style(Json(2.0)), nullptr);
    EXPECT_EQ(density_style(Json(2))->label, "Medium");
    EXPECT_EQ(density_style(Json(4)), nullptr);
    EXPECT_EQ(density_style(Json("2")), nullptr);
}

TEST(WikiInfoFunctions, Cooldowns) {
    struct Case {
        Json cooldown;
        std::string text;
    };
    // Units are written from days down to seconds whatever their order in the record, and those of
    // 0 are dropped; if none is left, the result is a dash. The singular is used for 1 but not for
    // 1.5. A bare number has no unit and also gives a dash.
    const std::vector<Case> cases{
        {{{"hours", 20}}, "20 hours"},
        {{{"days", 1}, {"hours", 2}}, "1 day, 2 hours"},
        {{{"seconds", 30}, {"days", 1}, {"minutes", 1}}, "1 day, 1 minute, 30 seconds"},
        {{{"days", 0}, {"hours", 0}}, "-"},
        {{{"hours", 1.5}}, "1.5 hours"},
        {Json::object(), "-"},
        {Json(3600), "-"},
        {Json(), "-"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_cooldown(c.cooldown), c.text) << write_json(c.cooldown);
}

TEST(WikiInfoFunctions, LocationGroupsAndFacilities) {
    EXPECT_EQ(location_group("Teleporter"), LocationGroup::teleporter);
    EXPECT_EQ(location_group("Penthouse"), LocationGroup::estate);
    EXPECT_EQ(location_group("Camp"), LocationGroup::settlement);
    EXPECT_EQ(location_group("Area"), LocationGroup::area);
    EXPECT_EQ(location_group("WaveEvent"), LocationGroup::wave_event);
    EXPECT_EQ(location_group(""), LocationGroup::other);
    // Type names are matched with their case, and text that matches none falls into the same group
    // as an empty type.
    EXPECT_EQ(location_group("outpost"), LocationGroup::other);
    EXPECT_EQ(facility_name(Json{{"Name", "Repair Terminal"}}), "Repair Terminal");
    EXPECT_EQ(facility_name(Json("Storage")), "Storage");
    // With neither a Name nor plain text to show, the whole object is written as compact JSON, its
    // members in their given order and its characters unescaped.
    EXPECT_EQ(facility_name(Json{{"Kind", "<b>x</b>"}, {"Id", 3}}), R"({"Kind":"<b>x</b>","Id":3})");
}

TEST(WikiInfoFunctions, MissionRowsKeepTheirOrder) {
    // Skills comes before Items and Dependents before Prerequisites on purpose: the rows must
    // follow the functions' own order, not the record's. Names appear both nested and directly on
    // the entry, and the amount may be called Quantity. Hide's amount of 0 is shown as a dash, and
    // the skill without a name becomes "Unknown".
    const Json mission = Json::parse(R"({"Rewards": {
        "Skills": [{"Skill": {"Name": "Anatomy"}, "Amount": 0.5}, {"Amount": 2}],
        "Unlocks": [{"Name": "Feffoid Hunter"}],
        "Items": [{"Item": {"Name": "Oil"}, "Quantity": 3}, {"Name": "Hide", "Amount": 0}]},
      "Dependencies": {"Dependents": [{"Name": "Next"}], "Prerequisites": [{"Mission": {"Name": "First"}}]}})");
    EXPECT_EQ(mission_reward_rows(mission), Json::parse(R"([
        {"Reward": "Oil", "Amount": 3, "Type": "Item"}, {"Reward": "Hide", "Amount": "-", "Type": "Item"},
        {"Reward": "Anatomy", "Amount": 0.5, "Type": "Skill"}, {"Reward": "Unknown", "Amount": 2, "Type": "Skill"},
        {"Reward": "Feffoid Hunter", "Amount": "-", "Type": "Unlock"}])"));
    EXPECT_EQ(mission_dependency_rows(mission), Json::parse(R"([
        {"Mission": "First", "Relation": "Prerequisite", "_ref": "First", "_type": "Mission"},
        {"Mission": "Next", "Relation": "Dependent", "_ref": "Next", "_type": "Mission"}])"));
    EXPECT_TRUE(mission_reward_rows(Json::object()).empty());
    EXPECT_TRUE(mission_dependency_rows(Json::object()).empty());
}

TEST(WikiInfoFunctions, ChainEdges) {
    // Flattens each row to one line, so a mismatch prints as readable text.
    const auto texts = [](const Json& rows) {
        std::vector<std::string> lines;
        for (const Json& row : rows)
            lines.push_back(row["Prerequisite"].get<std::string>() + " | " +
                            row["Unlocks"].get<std::string>());
        return lines;
    };
    // An edge to an Id without a node, 9, or to a node without a Name, 3, falls back to # and the
    // Id. The edge lacking a ToId yields no row, and the node lacking an Id does no harm to the
    // others.
    const Json graph = Json::parse(R"({"nodes": [{"Id": 1, "Name": "Stage 1"}, {"Id": 2, "Name": "Stage 2"},
        {"Name": "No id"}, {"Id": 3}], "edges": [{"FromId": 1, "ToId": 2}, {"FromId": 2, "ToId": 9},
        {"FromId": 3}, {"FromId": 3, "ToId": 1}]})");
    EXPECT_EQ(texts(chain_edge_rows(graph)),
              (std::vector<std::string>{"Stage 1 | Stage 2", "Stage 2 | #9", "#3 | Stage 1"}));
    EXPECT_TRUE(chain_edge_rows(Json::parse(R"({"nodes": [{"Id": 1}], "edges": []})")).empty());
    // Without nodes there are no rows, even though the edge alone could have been shown as #1 and
    // #2.
    EXPECT_TRUE(
        chain_edge_rows(Json::parse(R"({"nodes": [], "edges": [{"FromId": 1, "ToId": 2}]})")).empty());
    EXPECT_TRUE(chain_edge_rows(Json()).empty());
}

TEST(WikiInfoFunctions, ProfessionShares) {
    // The weights add up to 100, so each share equals its weight. C carries its name directly
    // instead of under Skill and must still get its link fields.
    const Json profession = Json::parse(R"({"Skills": [{"Skill": {"Name": "A"}, "Weight": 30},
        {"Skill": {"Name": "B"}, "Weight": 50}, {"Name": "C", "Weight": 20}]})");
    const ProfessionShares shares = profession_shares(profession);
    EXPECT_EQ(shares.total_weight, 100);
    std::vector<std::string> percents;
    for (const Json& row : shares.rows) percents.push_back(row["%"].get<std::string>());
    EXPECT_EQ(percents, (std::vector<std::string>{"30.0%", "50.0%", "20.0%"}));
    EXPECT_EQ(shares.rows[2]["_ref"], "C");
    EXPECT_EQ(shares.rows[2]["_type"], "Skill");

    // Missing weights count as 0, so the total is 0 too. The share is then left as empty text,
    // because 0 / 0 has no percentage.
    const ProfessionShares none =
        profession_shares(Json::parse(R"({"Skills": [{"Name": "A"}, {"Name": "B"}]})"));
    EXPECT_EQ(none.total_weight, 0);
    for (const Json& row : none.rows) {
        EXPECT_EQ(row["%"], "");
        EXPECT_EQ(row["Weight"], 0);
    }
}

}  // namespace
}  // namespace vardant::data
