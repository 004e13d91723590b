// The Details pages of every fixture record against their golden dumps
// (tests/fixtures/itemoverlay/details/<page type id>-<Id>.txt, one line per
// row), and the edge cases of the builders in a table.
#include <gtest/gtest.h>

#include <QLabel>

#include <fstream>
#include <map>
#include <memory>

#include "client/overlay/item_card/detail_generic_details.h"
#include "client/overlay/item_card/detail_item_details.h"
#include "tests/overlay/detail_card_rig.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {
namespace {

namespace fs = std::filesystem;
using overlay::item_card::details_builder_for;

// The fixture file of a page type id's records.
const std::map<std::string, std::string> kFixtureOf{
    {"weapons", "weapons"},
    {"weaponamplifiers", "weaponamplifiers"},
    {"armorsets", "armorsets"},
    {"medicaltools", "medicaltools"},
    {"medicalchips", "medicalchips"},
    {"finders", "finders"},
    {"excavators", "excavators"},
    {"scanners", "scanners"},
    {"blueprints", "blueprints"},
    {"vehicles", "vehicles"},
    {"pets", "pets"},
    {"materials", "materials"},
    {"clothing", "clothings"},
    {"enhancers", "enhancers"},
    {"stimulants", "stimulants"},
    {"items", "strongboxes"},
    {"locations", "locations"},
    {"professions", "professions"},
    {"skills", "skills"},
    {"vendors", "vendors"},
    {"missions", "missions"},
    {"mobs", "mobs"},
};

// A file that cannot be opened leaves the stream empty, so the parse throws and the running test
// fails instead of going on with no data.
Json read_json(const fs::path& path) {
    std::ifstream file(path);
    return Json::parse(file);
}

// Gives one flat array whichever of two shapes the file has. An array comes back as it is; an
// object, whose values are lists of records under group keys, is poured into one array and the
// keys are dropped, so a lookup by Id need not know the group.
Json records_of(const std::string& fixture) {
    Json data = read_json(fixture_path("itemoverlay/service/pub/" + fixture + ".json"));
    if (!data.is_object()) return data;
    Json all = Json::array();
    for (auto& [planet, records] : data.items())
        for (auto& record : records) all.push_back(record);
    return all;
}

// Gives one entry per line without its newline, so a newline at the end of the file adds no empty
// row. A file that cannot be opened gives no lines, and then differs from any page that has rows.
std::vector<std::string> read_lines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// Builds the page the way the card would, through the builder looked up for the page type, and
// flattens it to rows. The click callback does nothing but is not empty, because rows built
// without a callback are made plain instead of as links. The page is deleted on return; only the
// strings outlive it.
std::vector<std::string> dump_of(const Json& record, const std::string& page_type) {
    std::unique_ptr<QWidget> page(details_builder_for(page_type)(record, page_type, [](const Json&) {}));
    return dump_details(page.get());
}

// The golden files drive the loop, not the records: adding a file adds a comparison, and a record
// without a file is not compared. The file name carries the page type and the Id, and these pick
// the fixture, the record and the builder.
TEST(ItemOverlayDetails, EveryGoldenMatchesItsRecord) {
    const fs::path folder = fixture_path("itemoverlay/details");
    int compared = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string stem = entry.path().stem().string();
        // The last dash splits the name, so a page type may itself hold dashes: weapons-12 gives
        // weapons and 12, and a-b-12 would give a-b and 12.
        const auto dash = stem.rfind('-');
        ASSERT_NE(dash, std::string::npos) << stem;
        const std::string page_type = stem.substr(0, dash);
        // The text after the dash must start with digits, otherwise stoll throws and the test
        // fails.
        const int64_t id = std::stoll(stem.substr(dash + 1));
        ASSERT_TRUE(kFixtureOf.contains(page_type)) << stem;
        const Json records = records_of(kFixtureOf.at(page_type));
        // A record without an Id counts as -1. That cannot match, since the number after the last
        // dash has no minus sign.
        const auto it = std::find_if(records.begin(), records.end(),
                                     [&](const Json& r) { return r.value("Id", -1) == id; });
        // This must stop the test before the iterator is used below; a golden whose record has
        // gone from the fixture ends here.
        ASSERT_NE(it, records.end()) << stem;
        SCOPED_TRACE(stem);
        const auto actual = dump_of(*it, page_type);
        EXPECT_EQ(actual, read_lines(entry.path()));
        // On a mismatch the whole actual page is printed, one row per line, so it can be compared
        // with the golden or copied into it without the leading mark.
        if (actual != read_lines(entry.path()))
            for (const auto& line : actual) std::cerr << "> " << line << "\n";
        ++compared;
    }
    // An empty folder would otherwise pass, as the loop would compare nothing. The floor is a
    // minimum, so new goldens do not need a change here.
    EXPECT_GE(compared, 20);
}

// Each case lists rows that must be on the page and rows that must not. Rows are compared whole,
// so an absent DAMAGE means that heading and does not clash with a present Eff. Damage row. Rows
// in neither list are not checked.
TEST(ItemOverlayDetails, EdgeCases) {
    struct Case {
        const char* what;
        Json record;
        std::string page_type;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    auto J = [](const char* text) { return Json::parse(text); };
    // Two cases need working out. With levels 0 and 5, the 40 HP belong to level 0, which cannot
    // be divided by, and level 5 has no health, so the average is N/A while the range still reads
    // 0 - 5. In the caption case, Young with 4.4 and Mature with 3.6 share one caption and show
    // the first value, 4.4; the three maturities at 8 are named by their first and last, and King
    // stands alone.
    const std::vector<Case> cases{
        {"a weapon without damage or economy",
         J(R"({"Properties": {}})"),
         "weapons",
         {"DPS|-", "DPP|-", "Eff. Damage|-", "Efficiency|-%", "Range|-", "Cost/Use|-", "Max TT|-", "Uses|-"},
         {"DAMAGE"}},
        {"a damage map of zeros",
         J(R"({"Properties": {"Damage": {"Cut": 0}}})"),
         "weapons",
         {"DAMAGE"},
         {"Total|0.0"}},
        {"decay 0",
         J(R"({"Properties": {"Economy": {"MaxTT": 5, "Decay": 0}, "Damage": {"Cut": 4}}})"),
         "weapons",
         {"DPP|-", "Uses|-"},
         {}},
        {"armor without absorption",
         J("{}"),
         "armorsets",
         {"Absorption|- HP", "Max TT|-", "Weight|-"},
         {"DEFENSE"}},
        {"a finder without depth", J("{}"), "finders", {"Depth|-m", "Range|-m"}, {"Cost/Use|-"}},
        {"a medical tool ignores chip rows",
         J(R"({"Properties": {"Economy": {"AmmoBurn": 5}, "Mindforce": {"Level": 2}}})"),
         "medicaltools",
         {"Cost/Use|-"},
         {"Ammo Burn|5", "MINDFORCE"}},
        {"a scanner with only its uses per minute",
         J(R"({"Properties": {"UsesPerMinute": 20}})"),
         "scanners",
         {"PERFORMANCE", "Uses/Min|20"},
         {"Depth|-m"}},
        {"a generic record without values",
         J("{}"),
         "items",
         {"ECONOMY", "Max TT|- PED", "Min TT|- PED", "Decay|- PEC", "Weight|- kg"},
         {}},
        {"an enhancer without anything",
         J("{}"),
         "enhancers",
         {"PROPERTIES", "ECONOMY"},
         {"Type|-", "Tier|-"}},
        {"a teleporter without fee",
         J(R"({"Properties": {"Type": "Teleporter"}})"),
         "locations",
         {"Type|Teleporter"},
         {"Fee|- PED"}},
        {"a location with only a longitude",
         J(R"({"Properties": {"Type": "Camp", "Coordinates": {"Longitude": 5}}})"),
         "locations",
         {"Type|Camp"},
         {"Coordinates|5, -"}},
        {"a mob all at level 5",
         J(R"({"Type": "Animal", "Maturities": [{"Properties": {"Level": 5}}]})"),
         "mobs",
         {"Type|Animal", "Sweatable|-"},
         {"APM|-"}},
        {"an asteroid",
         J(R"({"Type": "Asteroid", "Properties": {"AttacksPerMinute": 9}, "DefensiveProfession": {"Name": "Evader"}})"),
         "mobs",
         {"Type|Asteroid"},
         {"APM|9.0", "SKILLS", "Defense|Evader"}},
        {"an asteroid with attacks has no damage",
         J(R"({"Type": "Asteroid", "Maturities": [{"Name": "S", "Properties": {"Level": 1, "Health": 9},
               "Attacks": [{"Name": "Primary", "Damage": {"Cut": 3}}]}]})"),
         "mobs",
         {"KEY STATS", "Level|1", "HP|9"},
         {"DAMAGE", "Primary", "Cut|3.0%"}},
        {"a mob without maturities",
         J(R"({"Type": "Animal"})"),
         "mobs",
         {"Avg HP/Lvl|N/A"},
         {"Level|-", "HP|-", "DAMAGE"}},
        {"level 0 gives no ratio",
         J(R"({"Maturities": [{"Properties": {"Level": 0, "Health": 40}}, {"Properties": {"Level": 5}}]})"),
         "mobs",
         {"Avg HP/Lvl|N/A", "Level Range|0 - 5", "HP|40", "Type|-"},
         {}},
        {"damage captions name runs of maturities",
         J(R"({"Type": "Animal", "Maturities": [
               {"Name": "Young", "Properties": {"Level": 1, "Health": 10}, "Attacks": [{"Name": "Primary", "Damage": {"Cut": 4.4}}]},
               {"Name": "Mature", "Properties": {"Level": 2, "Health": 10}, "Attacks": [{"Name": "Primary", "Damage": {"Cut": 3.6}}]},
               {"Name": "Old", "Properties": {"Level": 3, "Health": 10}, "Attacks": [{"Name": "Primary", "Damage": {"Cut": 8}}]},
               {"Name": "Elder", "Properties": {"Level": 4, "Health": 10}, "Attacks": [{"Name": "Primary", "Damage": {"Cut": 8}}]},
               {"Name": "Provider", "Properties": {"Level": 5, "Health": 10}, "Attacks": [{"Name": "Primary", "Damage": {"Cut": 8}}]},
               {"Name": "King", "Properties": {"Level": 1, "Health": 1, "Boss": true},
                "Attacks": [{"Name": "Primary", "Damage": {"Cut": 20}}, {"Name": "Tertiary", "Damage": {}}]}]})"),
         "mobs",
         {"DAMAGE", "Primary (Young, Mature)", "Cut|4.4%", "Primary (Old – Provider)", "Primary (King)"},
         {"Tertiary", "Secondary", "Cut|3.6%"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = dump_of(c.record, c.page_type);
        for (const auto& line : c.present)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        for (const auto& line : c.absent)
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// The area's one maturity is a boss, so the page as a whole must carry the Boss badge, with its
// text and its colour.
TEST(ItemOverlayDetails, AnAllBossAreaIsMarkedBoss) {
    // The braces matter: a list of pairs that start with a string becomes an object, and the extra
    // pair around the maturity makes it the one element of an array.
    const Json area{{"Properties", {{"Type", "Area"}, {"AreaType", "MobArea"}}},
                    {"Maturities",
                     {{{"Maturity",
                        {{"Name", "Queen"},
                         {"Properties", {{"Level", 30}, {"Boss", true}}},
                         {"Mob", {{"Name", "Foo"}}}}}}}}};
    // The empty callback also shows that the page can be built with no one listening for clicks.
    std::unique_ptr<QWidget> page(details_builder_for("locations")(area, "locations", {}));
    auto* badge = page->findChild<QLabel*>("detailBadge");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), "Boss");
    EXPECT_TRUE(badge->styleSheet().contains("rgb(180, 80, 220)"));
    // Addresses are compared here, not contents: the items type must use the generic builder
    // itself and the one shared default configuration, so an equal copy would fail.
    EXPECT_EQ(overlay::item_card::details_builder_for("items"), &overlay::item_card::build_generic_details);
    EXPECT_EQ(&overlay::item_card::generic_config("items"), &overlay::item_card::GENERIC_DEFAULT());
}

}  // namespace
}  // namespace vardant::test
