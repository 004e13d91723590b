// The column model against hand-worked goldens, and the formatter and derived
// value edge cases the tables and views rely on.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "client/api/data_client.h"
#include "client/data/wiki_columns.h"
#include "tests/data/wiki_fixture_records.h"
#include "tests/support/fixture_paths.h"

namespace vardant::data {
namespace {

// getline drops the line break, so a newline at the end of the file adds no empty last line. A
// file that can't be opened gives an empty list, which fails the comparison because the actual
// side has at least a header.
std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Tabs go between parts and not after the last one, so an empty cell still holds its place in the
// row.
std::string join_tabs(const std::vector<std::string>& parts) {
    std::string line;
    for (size_t i = 0; i < parts.size(); ++i) line += (i ? "\t" : "") + parts[i];
    return line;
}

Json records_for(const std::string& page_type) { return test::wiki_fixture_records(page_type); }

// The stem of each golden file is the page type it covers. Its first line is the header, as
// key:header pairs, and each further line is one fixture record. The name column isn't part of
// page_columns, so both the header and the rows put it in front by hand.
TEST(WikiColumnModel, EveryGoldenMatchesTheCells) {
    const auto golden_dir = test::fixture_path("wiki/golden/cells");
    int checked = 0;
    // Directory order is unspecified, so each file is compared on its own and nothing carries over
    // except the count.
    for (const auto& entry : std::filesystem::directory_iterator(golden_dir)) {
        const std::string page_type = entry.path().stem().string();
        SCOPED_TRACE(page_type);
        const auto* columns = page_columns(page_type);
        // A golden named after an unknown page type ends the test here, before the pointer is
        // dereferenced.
        ASSERT_NE(columns, nullptr);
        std::vector<std::string> actual;
        std::vector<std::string> header{"_name:Name"};
        for (const auto& column : *columns) header.push_back(column.key + ":" + column.header);
        actual.push_back(join_tabs(header));
        for (const Json& record : records_for(page_type)) {
            std::vector<std::string> cells{get_item_name(record)};
            for (const auto& column : *columns) cells.push_back(cell_text(column, record));
            actual.push_back(join_tabs(cells));
        }
        EXPECT_EQ(actual, read_lines(entry.path()));
        ++checked;
    }
    // An empty golden directory would pass the loop without comparing anything; the count catches
    // that, and also a page type added or dropped without its golden.
    EXPECT_EQ(checked, 36);
}

TEST(WikiColumnModel, TablesHaveTheirShape) {
    EXPECT_EQ(COLUMN_DEFS().size(), 36u);
    size_t definitions = 0;
    std::set<std::string> page_types;
    for (const auto& page : COLUMN_DEFS()) {
        SCOPED_TRACE(page.page_type);
        // insert reports false in second for a value already in the set, which is how duplicate
        // page types, and duplicate keys within a page, are found.
        EXPECT_TRUE(page_types.insert(page.page_type).second);
        definitions += page.columns.size();
        std::set<std::string> keys;
        for (const auto& column : page.columns) EXPECT_TRUE(keys.insert(column.key).second) << column.key;
        // Defaults are the definition order with some columns left out.
        const auto& defaults = DEFAULT_COLUMNS(page.page_type);
        EXPECT_FALSE(defaults.empty());
        // The index moves forward through the definitions and isn't reset between keys. With
        // definitions a, b, c the defaults a, c pass, while c, a fail: c stops at 2, then the
        // search for a runs on to 3, the size.
        size_t next = 0;
        for (const auto& key : defaults) {
            while (next < page.columns.size() && page.columns[next].key != key) ++next;
            EXPECT_LT(next, page.columns.size()) << key << " is out of order or unknown";
        }
    }
    EXPECT_EQ(definitions, 278u);
    EXPECT_EQ(DEFAULT_COLUMNS("weapons").size(), 15u);
    // An unknown page type yields an empty list of defaults, where page_columns yields a null
    // pointer.
    EXPECT_TRUE(DEFAULT_COLUMNS("nothing").empty());

    const auto& getters = api::DataClient::getter_names();
    auto is_getter = [&getters](std::string_view name) {
        return std::find(getters.begin(), getters.end(), name) != getters.end();
    };
    // Both maps refer to getters and page types by text, so the compiler can't notice a misspelt
    // or renamed one; these loops do.
    for (const auto& leaf : LEAF_DATA_MAP) {
        EXPECT_TRUE(is_getter(leaf.getter)) << leaf.getter;
        EXPECT_NE(page_columns(leaf.page_type), nullptr) << leaf.page_type;
    }
    for (const auto& toggle : LEAF_TOGGLE_MAP) {
        // A toggle may leave its method name empty and is then excused from the getter check, but
        // its page type must still have columns.
        if (!toggle.method_name.empty()) {
            EXPECT_TRUE(is_getter(toggle.method_name)) << toggle.method_name;
        }
        EXPECT_NE(page_columns(toggle.page_type_id), nullptr);
    }
    // The same key formats per page type: armour sets 1 place, platings whole.
    const Json plate = Json::parse(R"({"Properties":{"Economy":{"Durability":1500}}})");
    EXPECT_EQ(cell_text(*find_column("armorsets", "durability"), plate), "1500.0");
    EXPECT_EQ(cell_text(*find_column("armorplatings", "durability"), plate), "1500");
}

TEST(WikiColumnModel, DeepGetAndNames) {
    const Json record = Json::parse(
        R"({"Properties":{"Skill":{"IsSiB":false},"Level":0,"Tags":[],"Gone":null},"List":[{"Skill":1}],
            "Name":"N","DisplayName":""})");
    // Present values that are false, 0 or empty come back as they are and aren't mistaken for
    // missing ones.
    EXPECT_EQ(deep_get(record, "Properties", "Skill", "IsSiB"), false);
    EXPECT_EQ(deep_get(record, "Properties", "Level"), 0);
    EXPECT_EQ(deep_get(record, "Properties", "Tags"), Json::array());
    EXPECT_TRUE(deep_get(record, "Properties", "Gone").is_null());
    // The walk goes through objects by key. It doesn't look inside the elements of an array, and a
    // step below a number ends in null instead of throwing.
    EXPECT_TRUE(deep_get(record, "List", "Skill").is_null());
    EXPECT_TRUE(deep_get(record, "Properties", "Level", "Deeper").is_null());
    // Addresses are compared because these functions return references: an empty path gives the
    // record itself, not a copy.
    EXPECT_EQ(&deep_get(record), &record);
    // A failed lookup returns a reference to the caller's own fallback, so the fallback has to
    // outlive the use of the result. Hence a named local here and not a temporary.
    const Json fallback = 7;
    EXPECT_EQ(&deep_get_path(record, {"Missing"}, fallback), &fallback);

    // An empty DisplayName gives way to Name, while a filled one wins. A Name that isn't text
    // counts as no name.
    EXPECT_EQ(get_item_name(record), "N");
    EXPECT_EQ(get_item_name(Json::parse(R"({"Name":"N","DisplayName":"D"})")), "D");
    EXPECT_EQ(get_item_name(Json::parse(R"({"Name":5})")), "");
    EXPECT_EQ(get_item_name(Json::array()), "");
}

// The label in call is printed on failure. The actual text is worked out while the table is being
// built, so a formatter that throws ends the test before the first comparison.
struct FormatCase {
    const char* call;
    std::string actual;
    const char* expected;
};

TEST(WikiColumnModel, FormatterEdgeCases) {
    const Json n = nullptr;
    // The JSON type matters as much as the value: fmt_int writes 50.0 with its decimal but 42
    // without, and fmt_bool takes the numbers 1 and 0 but neither 2 nor the text "1". fmt_trim
    // strips zeros after the decimal point, so 0.0 shrinks to 0 while 100 keeps its own. fmt_str
    // shows 0 and false as a dash, just like empty text.
    const std::vector<FormatCase> cases{
        {"fmt(2) of 1.005", fmt(2)(1.005), "1.00"},
        {"fmt(1) of 12.25", fmt(1)(12.25), "12.2"},
        {"fmt(1) of integer 5", fmt(1)(5), "5.0"},
        {"fmt(2) of null", fmt(2)(n), "-"},
        {"fv of null", fv(n, 2), "-"},
        {"fmt_int of 50.0", fmt_int(50.0), "50.0"},
        {"fmt_int of 12.5", fmt_int(12.5), "12.5"},
        {"fmt_int of 42", fmt_int(42), "42"},
        {"fmt_int of null", fmt_int(n), "-"},
        {"fmt_int of text", fmt_int("abc"), "abc"},
        {"fmt_str of empty", fmt_str(""), "-"},
        {"fmt_str of 0", fmt_str(0), "-"},
        {"fmt_str of false", fmt_str(false), "-"},
        {"fmt_str of text", fmt_str("Melee"), "Melee"},
        {"fmt_trim(1) of 0.04", fmt_trim(1)(0.04), "0"},
        {"fmt_trim(1) of 2.0", fmt_trim(1)(2.0), "2"},
        {"fmt_trim(1) of 100", fmt_trim(1)(100), "100"},
        {"fmt_trim(1) of 12.25", fmt_trim(1)(12.25), "12.2"},
        {"fmt_trim(1) of 0", fmt_trim(1)(0), "0"},
        {"fmt_bool of 1.0", fmt_bool(1.0), "Yes"},
        {"fmt_bool of 0", fmt_bool(0), "No"},
        {"fmt_bool of 2", fmt_bool(2), "-"},
        {"fmt_bool of \"1\"", fmt_bool("1"), "-"},
        {"fmt_bool of true", fmt_bool(true), "Yes"},
        {"fmt_bool of null", fmt_bool(n), "-"},
        {"fmt_cooldown of 60/45", fmt_cooldown(60.0 / 45.0), "1.3333333333333333s"},
        {"fmt_cooldown of 1.0", fmt_cooldown(1.0), "1.0s"},
        {"fmt_exportable of null", fmt_exportable(n), "No"},
        {"fmt_exportable of 0", fmt_exportable(0), "No"},
        {"fmt_exportable of 3", fmt_exportable(3), "Lvl 3"},
        {"fmt_nutrio of 1234", fmt_nutrio(1234), "12.34 PED"},
        {"fmt_percent of 0.125", fmt_percent(0.125), "12%"},
        {"fmt_zoom of 2", fmt_zoom(2), "2.0x"},
        {"fmt_skill_pct of 1.5", fmt_skill_pct(1.5), "1.5%"},
        {"fmt(1) of a list", fmt(1)(Json::array({1})), "[1]"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.call;
}

// Both economy and damage are spliced in as raw JSON, so they must be complete objects or the
// parse throws.
Json weapon(const char* economy, const char* damage = R"({"Impact":40})", int upm = 40) {
    return Json::parse(std::string(R"({"Properties":{"UsesPerMinute":)") + std::to_string(upm) +
                       R"(,"Damage":)" + damage + R"(,"Economy":)" + economy + "}}");
}

TEST(WikiColumnModel, DerivedValues) {
    // At 40 uses a minute a use takes 1.5 seconds, so 27.8 effective damage gives 18.533 per
    // second. Decay counts in hundredths of the TT unit: (12.5 - 0.5) / 0.032 = 375 uses. The long
    // decimals are exact doubles, so reordering the arithmetic can break them.
    const Json base = weapon(R"({"MaxTT":12.5,"MinTT":0.5,"Decay":3.2})");
    EXPECT_EQ(weapon_effective_damage(base), Json(27.800000000000004));
    EXPECT_EQ(weapon_dps(base), Json(18.533333333333335));
    EXPECT_EQ(weapon_total_uses(base), Json(375));
    // The JSON library compares 375 and 375.0 as equal, so the type needs a check of its own;
    // formatters print the two differently.
    EXPECT_TRUE(weapon_total_uses(base).is_number_integer());
    // A missing MinTT counts as 0: 10 / 0.01 = 1000.
    EXPECT_EQ(weapon_total_uses(weapon(R"({"MaxTT":10,"Decay":1})")), Json(1000));
    // The range is negative here, -0.5 / 1.0, and the result of -1 shows rounding down, where
    // truncation would give 0.
    EXPECT_EQ(weapon_total_uses(weapon(R"({"MaxTT":1,"MinTT":1.5,"Decay":100})")), Json(-1));
    EXPECT_TRUE(weapon_total_uses(weapon(R"({"MaxTT":1,"Decay":0})")).is_null());

    // All-zero damage: a total of 0, nothing after it.
    const Json zero = weapon(R"({"MaxTT":1,"Decay":1})", R"({"Impact":0,"Cut":0})");
    EXPECT_EQ(weapon_total_damage(zero), Json(0));
    EXPECT_TRUE(weapon_total_damage(zero).is_number_integer());
    EXPECT_TRUE(weapon_effective_damage(zero).is_null());
    EXPECT_TRUE(weapon_dps(zero).is_null());
    // An empty damage map means unknown and gives null, unlike the zero entries above. One float
    // among the damages makes the sum a float.
    EXPECT_TRUE(weapon_total_damage(weapon("{}", "{}")).is_null());
    EXPECT_TRUE(weapon_total_damage(weapon("{}", R"({"Cut":1.5})")).is_number_float());

    // Decay 0 without ammo: a cost of 0, no DPP, no uses.
    const Json free = weapon(R"({"MaxTT":1,"Decay":0})");
    EXPECT_EQ(weapon_cost_per_use(free), Json(0.0));
    EXPECT_TRUE(weapon_cost_per_use(free).is_number_float());
    EXPECT_TRUE(weapon_dpp(free).is_null());
    // A missing Decay is unknown, so the cost is null and not the 0.0 of a Decay that is present
    // and 0.
    EXPECT_TRUE(weapon_cost_per_use(weapon(R"({"MaxTT":1})")).is_null());
    EXPECT_TRUE(weapon_reload(weapon("{}", "{}", 0)).is_null());

    const Json skill = Json::parse(
        R"({"Properties":{"Skill":{"Hit":{"LearningIntervalStart":10,"LearningIntervalEnd":30},
                                   "Dmg":{"LearningIntervalStart":12.0}}}})");
    // The highest start across the skill's parts decides, 12.0 over 10, and it keeps its float
    // type. The end of 30 comes from Hit, as Dmg has none.
    EXPECT_EQ(get_min_level(skill), Json(12.0));
    EXPECT_TRUE(get_min_level(skill).is_number_float());
    EXPECT_EQ(get_max_level(skill), Json(30));
    EXPECT_TRUE(get_min_level(Json::parse(R"({"Properties":{"Skill":{}}})")).is_null());

    // The tag must stand in parentheses and match in case, but it may sit anywhere in the name and
    // needs no space before it.
    EXPECT_TRUE(name_contains_tag("Rifle (L)", "L"));
    EXPECT_TRUE(name_contains_tag("Rifle(L) Mk2", "L"));
    EXPECT_FALSE(name_contains_tag("Rifle (l)", "L"));
    EXPECT_FALSE(name_contains_tag(nullptr, "L"));

    // A material without a MaxTT leaves the cost unknown instead of adding 0; with one, it is 0.5
    // × 3.
    EXPECT_TRUE(blueprint_cost(Json::parse(R"({"Materials":[{"Item":{},"Amount":3}]})")).is_null());
    EXPECT_EQ(blueprint_cost(Json::parse(
                  R"({"Materials":[{"Item":{"Properties":{"Economy":{"MaxTT":0.5}}},"Amount":3}]})")),
              Json(1.5));
    // Decay is in hundredths here as well: 2 / (0.5 / 100) = 400.
    EXPECT_EQ(
        excavator_eff_per_ped(Json::parse(R"({"Properties":{"Efficiency":2,"Economy":{"Decay":0.5}}})")),
        Json(400.0));
    EXPECT_EQ(is_cat4_mob(Json::object()), Json(0));
}

TEST(WikiColumnModel, MobsAndMaturities) {
    const Json mobs = records_for("mobs");
    const Json& atrox = mobs.at(0);
    EXPECT_EQ(mob_smallest_hp_per_level(atrox), Json(0.0));
    EXPECT_TRUE(mob_smallest_hp_per_level(atrox).is_number_float());
    EXPECT_EQ(mob_level_max(atrox), Json(5));
    EXPECT_EQ(mob_health_max(atrox), Json(100));
    EXPECT_EQ(mob_damage_max(atrox), Json(20));
    EXPECT_EQ(is_cat4_mob(atrox), Json(1));
    EXPECT_TRUE(mob_level_max(mobs.at(1)).is_null());

    const Json rows = flatten_mobs_to_maturities(mobs);
    // The maturities form one flat list in mob order, so rows 0 to 2 below belong to Atrox. The
    // size is asserted first because the rows are then read by index.
    ASSERT_EQ(rows.size(), 10u);  // Atrox 3, Feffoid 5, the asteroid 2
    EXPECT_EQ(rows[0]["PrimaryDamage"], Json(30));
    EXPECT_EQ(rows[0]["Defense"], Json(6));
    EXPECT_EQ(rows[0]["_parent_mob_name"], "Atrox");
    // get_item_name prefers DisplayName, so both fields must carry the name with the mob in front.
    EXPECT_EQ(rows[1]["Name"], "Atrox - Single Maturity");
    EXPECT_EQ(rows[1]["DisplayName"], "Atrox - Single Maturity");
    EXPECT_TRUE(rows[1]["HpPerLevel"].is_null());
    EXPECT_TRUE(rows[2]["HpPerLevel"].is_null());
    EXPECT_EQ(rows[2]["Boss"], true);
    EXPECT_EQ(rows[0]["Boss"], false);

    // One row survives: a maturity without an Id, a mob with an empty name and a Maturities value
    // that isn't a list are all skipped. With no attack named Primary, the damage is that of the
    // Secondary entry, 10, and neither the sum of 30 nor the larger 20.
    const Json attacks = Json::parse(
        R"([{"Name":"M","Maturities":[{"Id":1,"Attacks":[{"Name":"Secondary","TotalDamage":10},
            {"Name":"Tertiary","TotalDamage":20}]},{"Name":"No id"}]}, {"Name":"","Maturities":[{"Id":2}]},
            {"Name":"X","Maturities":{}}])");
    const Json other = flatten_mobs_to_maturities(attacks);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0]["PrimaryDamage"], Json(10));
    EXPECT_TRUE(other[0]["Defense"].is_null());
    EXPECT_EQ(flatten_mobs_to_maturities(Json::object()), Json::array());
}

}  // namespace
}  // namespace vardant::data
