// The Qt-free tables and functions of the maps: slugs, mob-area analysis, the
// name score, the location ranking and the nearest teleporters.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/widgets/fuzzy_score.h"
#include "client/ui/widgets/mob_areas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::test {
namespace {

using vardant::Json;

// Checks the maps functions by building small Json records in memory and comparing each result
// with a value worked out by hand. The helpers `maturity`, `mob_area` and `point` build those
// records, and the tests pass them straight to the `ui` functions, with no window, network or file
// involved. Ranking and teleporter results are pointers into the Json array that was passed in, so
// those tests compare addresses, and the array must stay alive and unchanged while they do. The
// tests share only the constant `absent`, so they can run in any order.
Json maturity(const char* name, const char* mob, Json level, Json health, bool boss) {
    Json properties = Json::object();
    if (!level.is_discarded()) properties["Level"] = level;
    if (!health.is_discarded()) properties["Health"] = health;
    properties["Boss"] = boss;
    return {{"Maturity", {{"Name", name}, {"Mob", {{"Name", mob}}}, {"Properties", properties}}}};
}
// Passed as level or health, this makes `maturity` leave the key out altogether, while `nullptr`
// stores the key with a null value. The tests need both forms.
const Json absent = Json::value_t::discarded;

Json mob_area(Json maturities) {
    return {{"Id", 1}, {"Name", "Area"}, {"Properties", {{"Type", "MobArea"}}}, {"Maturities", maturities}};
}

TEST(MapsTables, PlanetSlugs) {
    // ASCII letters are lowered, digits stay, and everything else is dropped without a separator.
    // Both bytes of the accented letter go too, leaving "caf2", and a name of punctuation alone
    // gives an empty slug.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Asteroid F.O.M.A", "asteroidfoma"},
        {"Hunt the THING", "huntthething"},
        {"DSEC9", "dsec9"},
        {"Ark & Calypso", "arkcalypso"},
        {"...!", ""},
        {"Caf\xC3\xA9 2", "caf2"},
    };
    for (const auto& [name, slug] : cases) EXPECT_EQ(ui::planet_slug(name), slug) << name;
    size_t planets = 0;
    // The table stores each slug beside its name, so this ties the two together: changing a name
    // or a slug alone fails here. The counts below must be changed along with the table when a
    // planet or group is added.
    for (const auto& group : ui::maps::PLANET_GROUPS) {
        for (const auto& planet : group.planets) {
            EXPECT_EQ(ui::planet_slug(planet.Name), planet.slug) << planet.Name;
            ++planets;
        }
    }
    EXPECT_EQ(ui::maps::PLANET_GROUPS.size(), 8u);
    EXPECT_EQ(planets, 19u);
}

TEST(MapsTables, LayersGiveTheUnionOfTheirTypes) {
    EXPECT_EQ(ui::maps::visible_types(ui::maps::layers_on_at_start()),
              (std::set<std::string>{"Teleporter", "LandArea"}));
    // Only the third and fourth flags are set, and the result is the four types of those two
    // layers together.
    EXPECT_EQ(ui::maps::visible_types({false, false, true, true}),
              (std::set<std::string>{"MobArea", "Creature", "PvpArea", "PvpLootArea"}));
    EXPECT_EQ(ui::maps::visible_types({false, false, false, false, true}).size(), 5u);
}

TEST(MapsMobAreas, MobNamesAndDisplayNames) {
    using Names = std::vector<std::string>;
    EXPECT_EQ(ui::parse_mob_area_name("A - x/y, B - z"), (Names{"A", "B"}));
    EXPECT_EQ(ui::parse_mob_area_name("A - x, , B"), (Names{"A", "B"}));
    EXPECT_EQ(ui::parse_mob_area_name("Solo"), (Names{"Solo"}));
    // Repeated names are kept, so a caller that wants distinct mobs has to remove the duplicates
    // itself.
    EXPECT_EQ(ui::parse_mob_area_name("A - x, A - y"), (Names{"A", "A"}));
    EXPECT_EQ(ui::parse_mob_area_name(""), Names{});
    // The three bytes are U+3000, the ideographic space. It is trimmed like an ordinary blank, so
    // no part is left to count as a name.
    EXPECT_EQ(ui::parse_mob_area_name(" \xE3\x80\x80 , ,"), Names{});

    EXPECT_EQ(ui::mob_area_display_name(Json{{"Name", "Atrox - Young, Daikiba - Old"}}), "Atrox, Daikiba");
    // When parsing finds no mob, the raw name is returned untrimmed; "Unknown" is for a record
    // without a name.
    EXPECT_EQ(ui::mob_area_display_name(Json{{"Name", " , "}}), " , ");
    EXPECT_EQ(ui::mob_area_display_name(Json{{"Id", 3}}), "Unknown");
}

TEST(MapsMobAreas, MaturityRanges) {
    using ui::MaturityEntry;
    // Every entry gets no level and the same health of 0, so the order in the expected text can
    // only come from the order of the list.
    const auto entries = [](std::vector<std::pair<const char*, bool>> items) {
        std::vector<MaturityEntry> list;
        for (const auto& [name, boss] : items) list.push_back({name, std::nullopt, 0, boss});
        return list;
    };
    EXPECT_EQ(ui::format_maturity_range({}), "");
    EXPECT_EQ(ui::format_maturity_range(entries({{"Young", false}})), "Young");
    // Three ordinary maturities in a row shrink to first and last, while the two in the next case
    // are written out. The boss is named by itself and is not drawn into the range.
    EXPECT_EQ(ui::format_maturity_range(
                  entries({{"Young", false}, {"Mature", false}, {"Old", false}, {"Provider", true}})),
              "Young-Old, Provider");
    EXPECT_EQ(ui::format_maturity_range(entries({{"Young", false}, {"Old", false}, {"Provider", true}})),
              "Young, Old, Provider");

    // Grouped per mob in order of first appearance; levels ascending with
    // absent ones last, then health; a null health sorts like none.
    const Json loc = mob_area(Json::array({
        maturity("Old", "Atrox", 30, 900, false),
        maturity("Guardian", "Daikiba", absent, 100, false),
        maturity("Young", "Atrox", 5, 300, false),
        maturity("Stalker", "Atrox", absent, 50, false),
        maturity("Mature", "Atrox", 5, nullptr, false),
        maturity("Queen", "Atrox", 80, 5000, true),
        {{"Maturity", {{"Name", "Pup"}}}},
    }));
    // Atrox sorts to Mature (5, null), Young (5, 300), Old (30, 900), Queen (80), Stalker (no
    // level). The first three form the range Mature-Old, the boss Queen ends it, and Stalker
    // stands alone after her. Pup has no mob, so it is grouped under "Unknown".
    const std::vector<ui::MobMaturities> expected{
        {"Atrox", "Mature-Old, Queen, Stalker"}, {"Daikiba", "Guardian"}, {"Unknown", "Pup"}};
    EXPECT_EQ(ui::format_mob_area_maturities(loc), expected);
    EXPECT_TRUE(ui::format_mob_area_maturities(Json{{"Name", "x"}}).empty());
}

TEST(MapsMobAreas, DifficultyBandsAndColours) {
    struct Case {
        std::vector<Json> levels;
        int band;
    };
    // {4, 6} averages 5 and stays in band 0, although 5.01 is already band 1, so the higher level
    // does not decide alone. Upper limits belong to the lower band: 70 is band 3 and 70.5 is band
    // 4. A null level is passed over, so {null, 35} lands where 35 alone does.
    const std::vector<Case> cases{{{5}, 0},  {{4, 6}, 0}, {{15}, 1},   {{10, 20}, 1},     {{35}, 2},
                                  {{70}, 3}, {{70.5}, 4}, {{5.01}, 1}, {{nullptr, 35}, 2}};
    for (const Case& c : cases) {
        Json list = Json::array();
        for (const Json& level : c.levels) list.push_back(maturity("M", "Mob", level, 1, false));
        const auto difficulty = ui::mob_area_difficulty(mob_area(list));
        // The assertion has to stop the test here, because the next lines dereference the
        // optional.
        ASSERT_TRUE(difficulty) << list.dump();
        EXPECT_EQ(difficulty->band, c.band) << list.dump();
        EXPECT_EQ(difficulty->label, data::DIFFICULTY_BANDS[c.band].label);
    }
    const Json all_bosses =
        mob_area({maturity("A", "Mob", absent, 1, true), maturity("B", "Mob", absent, 1, true)});
    EXPECT_EQ(ui::mob_area_difficulty(all_bosses), (ui::MobDifficulty{5, "Boss"}));
    // One maturity that is no boss is enough to rule out the "Boss" band, and without any level
    // there is no average either, so the result is empty.
    const Json mixed =
        mob_area({maturity("A", "Mob", absent, 1, true), maturity("B", "Mob", absent, 1, false)});
    EXPECT_FALSE(ui::mob_area_difficulty(mixed));
    // An empty list needs its own case: "all are bosses" holds trivially for no maturities, yet
    // the area must not be shown as a boss area.
    EXPECT_FALSE(ui::mob_area_difficulty(mob_area(Json::array())));

    EXPECT_EQ(ui::difficulty_color(0), (ui::Rgb{100, 230, 50}));
    EXPECT_EQ(ui::difficulty_color(4), (ui::Rgb{255, 50, 30}));
    EXPECT_EQ(ui::difficulty_color(5), ui::BOSS_COLOR);

    Json locations = Json::array({all_bosses, mixed, {{"Id", 9}, {"Properties", {{"Type", "LandArea"}}}}});
    // `mob_area` names every record "Area", so a name with a maturity part is set before the call,
    // which writes its results into the records themselves.
    locations[0]["Name"] = "Kerberos - Alpha";
    ui::precompute_mob_area_data(locations);
    EXPECT_EQ(locations[0]["_mob_display_name"], "Kerberos");
    EXPECT_EQ(locations[0]["_mob_difficulty"], Json::array({5, "Boss"}));
    EXPECT_EQ(locations[0]["_mob_color"], Json::array({180, 80, 220}));
    EXPECT_TRUE(locations[1]["_mob_difficulty"].is_null());
    EXPECT_TRUE(locations[1]["_mob_color"].is_null());
    EXPECT_FALSE(locations[2].contains("_mob_display_name"));
}

TEST(MapsSearch, FuzzyScoreWorkedValues) {
    struct Case {
        const char* name;
        const char* query;
        int score;
    };
    // The scores fall in tiers: equal apart from case 1000, prefix 900, start of the second word
    // 795, inside a word 694, scattered letters about 450, no match 0. "Atlantis" starts at offset
    // 5 and the later "Camp" at code point 4, yet both give 795, so the offset of the word does
    // not enter the score.
    const std::vector<Case> cases{
        {"Calypso", "cal", 900},
        {"Port Atlantis", "atl", 795},
        {"Camp Icarus", "car", 694},
        {"Camp Icarus", "cmic", 454},
        {"Twin Peaks", "twpk", 452},
        {"Fort Argus", "fag", 0},
        {"calypso", "CALYPSO", 1000},
        {"", "a", 0},
        {"a", "", 0},
        // 19 of 20 characters in one run: ratio 0.95, not capped at 1000.
        {"abcdefghijklmnopqrs", "abcdefghijklmnopqrsz", 1933},
        // Word starts count code points and Unicode white space.
        {"\xC3\x89t\xC3\xA9\xE3\x80\x80"
         "Camp",
         "camp", 795},
        {"\xC3\x84RIS base", "\xC3\xA4ris", 900},
        // Too spread out: positions 0 and 12 for a query of 4.
        {"axxxxbxxxxcxd", "abcd", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::fuzzy_score(c.name, c.query), c.score) << c.name << " / " << c.query;
}

Json point(int64_t id, const char* name, const char* type, double x, double y) {
    return {{"Id", id},
            {"Name", name},
            {"Properties",
             {{"Type", type}, {"Coordinates", {{"Longitude", x}, {"Latitude", y}, {"Altitude", 9}}}}}};
}

TEST(MapsSearch, RankingOrderTiesAndLimit) {
    Json locations = Json::array();
    locations.push_back(point(1, "Oasis", "Teleporter", 0, 0));        // type only: 360
    locations.push_back(point(2, "Teleport Hub", "Outpost", 0, 0));    // prefix: 900
    locations.push_back(point(3, "Old Teleporter", "Outpost", 0, 0));  // second word: 795
    locations.push_back(point(4, "Oasis Two", "Teleporter", 0, 0));    // 360, after 1
    locations.push_back({{"Id", "x"}, {"Name", "tele"}});              // exact, no integer id
    // The blank and tab around the query must be trimmed, or "tele" could not equal the last
    // record's name and put it first.
    const auto ranking = ui::maps::rank_locations(locations, "  tele\t");
    ASSERT_EQ(ranking.results.size(), 5u);
    EXPECT_EQ(ranking.results[0], &locations[4]);
    EXPECT_EQ(ranking.results[1], &locations[1]);
    EXPECT_EQ(ranking.results[2], &locations[2]);
    EXPECT_EQ(ranking.results[3], &locations[0]);
    EXPECT_EQ(ranking.results[4], &locations[3]);
    // The record with the id "x" is ranked first but is missing here, since only integer ids are
    // collected. `ids` can therefore be smaller than `results`.
    EXPECT_EQ(ranking.ids, (std::set<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(ui::maps::location_score(locations[0], "tele"), 360);
    // The query is a blank and a no-break space, U+00A0. Both are trimmed, and an empty query
    // finds nothing rather than everything.
    EXPECT_TRUE(ui::maps::rank_locations(locations, " \xC2\xA0").results.empty());

    // A mob area is found by its display name.
    Json mob = {{"Id", 7}, {"Name", "Atrox - Young"}, {"_mob_display_name", "Atrox"}};
    // 1000 means an exact match with "Atrox"; against the raw name "Atrox - Young" the query would
    // only be a prefix.
    EXPECT_EQ(ui::maps::location_score(mob, "atrox"), 1000);

    Json many = Json::array();
    for (int i = 0; i < 30; ++i) many.push_back(point(100 + i, "Camp", "Outpost", 0, 0));
    const auto limited = ui::maps::rank_locations(many, "camp");
    ASSERT_EQ(limited.results.size(), ui::maps::MAX_SEARCH_RESULTS);
    EXPECT_EQ(limited.results.front(), &many[0]);
    // All 30 records score the same, so the cut at 20 keeps the first 20 in list order, ending
    // with index 19.
    EXPECT_EQ(limited.results.back(), &many[19]);
}

TEST(MapsSearch, DistanceAndClosestTeleporters) {
    // A 3-4-5 triangle: the altitudes differ by 500, yet the distance is 5, so height is ignored.
    EXPECT_DOUBLE_EQ(ui::maps::distance_meters({{"Longitude", 0}, {"Latitude", 0}, {"Altitude", 0}},
                                               {{"Longitude", 3}, {"Latitude", 4}, {"Altitude", 500}}),
                     5.0);
    // Missing coordinates count as 0 here, which leaves a latitude difference of 2.
    EXPECT_DOUBLE_EQ(ui::maps::distance_meters({{"Latitude", 2}}, Json::object()), 2.0);

    Json all = Json::array();
    all.push_back(point(1, "Far", "Teleporter", 100, 0));
    all.push_back(point(2, "West", "Teleporter", -10, 0));
    all.push_back(point(3, "Camp", "Outpost", 1, 0));
    all.push_back(point(4, "East", "Teleporter", 10, 0));
    // Read as (0, 0), this teleporter would be the nearest of all; with empty coordinates it has
    // to be skipped instead.
    all.push_back({{"Id", 5}, {"Properties", {{"Type", "Teleporter"}, {"Coordinates", Json::object()}}}});
    all.push_back(point(6, "North", "Teleporter", 0, 10));
    const auto closest = ui::maps::closest_teleporters(point(9, "Here", "Outpost", 0, 0), all);
    ASSERT_EQ(closest.size(), 3u);
    EXPECT_EQ(closest[0].first, &all[1]);  // ties keep list order
    EXPECT_EQ(closest[1].first, &all[3]);
    EXPECT_EQ(closest[2].first, &all[5]);
    EXPECT_DOUBLE_EQ(closest[2].second, 10.0);
    // The starting record is not excluded: a teleporter is its own nearest one, at distance 0.
    EXPECT_EQ(ui::maps::closest_teleporters(all[0], all, 1).front().first, &all[0]);
    EXPECT_TRUE(
        ui::maps::closest_teleporters({{"Id", 1}, {"Properties", {{"Coordinates", Json::object()}}}}, all)
            .empty());
    EXPECT_TRUE(ui::maps::closest_teleporters({{"Id", 1}}, all).empty());
}

// Many teleporters at equal distances, outposts among them: the nearest
// `count` are those a stable sort of all of them by distance puts first.
TEST(MapsSearch, ClosestTeleportersAmongManyTies) {
    Json all = Json::array();
    for (int i = 0; i < 200; ++i) {
        // Longitudes run from -5 to 5 and latitudes from -4 to 4, and the pairs repeat every 99
        // records, so equal distances are plentiful. Every fourth record is an outpost, leaving
        // 150 teleporters.
        const int lon = (i * 7) % 11 - 5;
        const int lat = (i * 5) % 9 - 4;
        all.push_back(point(i, "P", i % 4 == 0 ? "Outpost" : "Teleporter", lon, lat));
    }
    const Json origin = point(999, "Here", "Outpost", 0, 0);
    std::vector<std::pair<const Json*, double>> sorted;
    for (const Json& record : all) {
        if (record["Properties"]["Type"] != "Teleporter") continue;
        const double lon = record["Properties"]["Coordinates"]["Longitude"].get<double>();
        const double lat = record["Properties"]["Coordinates"]["Latitude"].get<double>();
        sorted.emplace_back(&record, std::sqrt(lon * lon + lat * lat));
    }
    // The sort must be stable, because ties are expected in list order and a plain sort could swap
    // them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    // The counts cover none, a few, exactly all 150 and more than there are; 400 must return 150
    // without padding.
    for (size_t count : {0u, 1u, 3u, 7u, 150u, 400u}) {
        const auto closest = ui::maps::closest_teleporters(origin, all, count);
        ASSERT_EQ(closest.size(), std::min(count, sorted.size())) << count;
        for (size_t i = 0; i < closest.size(); ++i) {
            EXPECT_EQ(closest[i].first, sorted[i].first) << count << " #" << i;
            EXPECT_DOUBLE_EQ(closest[i].second, sorted[i].second) << count << " #" << i;
        }
    }
}

}  // namespace
}  // namespace vardant::test
