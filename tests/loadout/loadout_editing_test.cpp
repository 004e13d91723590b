/*
 * Pins down the functions behind loadout editing, which work on Json records and plain values. A
 * record holds the live choice under Gear and Markup and its alternatives under Sets; the set
 * functions copy between the two and report the active index, or no value when they refuse. The
 * remaining tests cover how statistics are worded, how rings, clothing and pet abilities are
 * picked, and how records are cloned, shared, imported and named for export.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/loadout/loadout_editing.h"
#include "client/loadout/loadout_record.h"

namespace vardant::loadout {
namespace {

// Looks a row up by its display name and formats it. An unknown name is recorded as a failure and
// gives an empty text, so the calling test runs on to its other checks.
std::string text_of(std::string_view name, const LoadoutStats* stats) {
    for (const StatRow& row : loadout_stat_rows())
        if (row.name == name) return loadout_stat_text(row, stats);
    ADD_FAILURE() << "no row " << name;
    return {};
}

TEST(LoadoutEditing, StatisticFormats) {
    struct Case {
        double value;
        StatFormat format;
        const char* suffix;
        const char* text;
    };
    // Zero becomes a dash with one_decimal but stays a number with whole and plain. The percent
    // format scales a fraction, so 0.07 reads 7.0%; whole cuts toward zero, so 80.9 gives 80 and
    // -2.7 gives -2; plain prints two decimals unless the value is integral.
    const Case cases[] = {
        {66.66666, StatFormat::one_decimal, "%", "66.7%"},
        {0.25, StatFormat::one_decimal, "", "0.2"},  // an exact tie goes to even
        {0, StatFormat::one_decimal, "%", "-"},
        {0.032, StatFormat::four_decimals, " PEC", "0.0320 PEC"},
        {0.07, StatFormat::percent_one_decimal, "%", "7.0%"},
        {1.0, StatFormat::percent_one_decimal, "%", "100.0%"},
        {80.9, StatFormat::whole, "", "80"},
        {-2.7, StatFormat::whole, "", "-2"},
        {0.4, StatFormat::whole, "", "0"},
        {40, StatFormat::plain, "", "40"},
        {48.5, StatFormat::plain, " m", "48.50 m"},
        {18.5333, StatFormat::plain, "", "18.53"},
        {0, StatFormat::plain, " HP", "0 HP"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_stat_value(c.value, c.format, c.suffix), c.text) << c.value;
}

// A null pointer means nothing was evaluated and turns every row into a dash. Default stats are a
// real result, so some rows then show figures such as 0 m, while others keep the dash.
TEST(LoadoutEditing, PanelWithoutEvaluationAndWithDefaultStats) {
    for (const StatRow& row : loadout_stat_rows())
        EXPECT_EQ(loadout_stat_text(row, nullptr), "-") << row.name;
    const LoadoutStats none;  // what an evaluation without scripts gives
    EXPECT_EQ(text_of("Range", &none), "0 m");
    EXPECT_EQ(text_of("Total Absorption", &none), "0 HP");
    EXPECT_EQ(text_of("DPS", &none), "0");
    EXPECT_EQ(text_of("Crit Damage", &none), "100.0%");
    EXPECT_EQ(text_of("Crit Chance", &none), "-");
    EXPECT_EQ(text_of("Top Types", &none), "-");
    EXPECT_EQ(text_of("Total Uses", &none), "-");
    LoadoutStats some;
    some.hit_ability = 10;
    some.top_defense_types = "Cut, Stab";
    some.lowest_total_uses = 375;
    EXPECT_EQ(text_of("Hit Ability", &some), "10.0/10.0");
    EXPECT_EQ(text_of("Top Types", &some), "Cut, Stab");
    EXPECT_EQ(text_of("Total Uses", &some), "375");
    // Adding or removing a panel row has to be matched here.
    EXPECT_EQ(loadout_stat_rows().size(), 28U);
}

// Name and markup sit in separate sections of a record, while a set entry carries them together as
// gear and markup.
Json weapon_record(const std::string& weapon, double markup = 100) {
    Json record = create_empty_loadout();
    record["Gear"]["Weapon"]["Name"] = weapon;
    record["Markup"]["Weapon"] = markup;
    return record;
}

TEST(LoadoutEditing, AddSetMakesDefaultThenCopiesAndStopsAtTen) {
    Json record = weapon_record("Gun A");
    // With no sets yet, the live gear becomes both set 1 and its copy, and the result is the
    // copy's index. The same object is target and source here, so add_set has to cope with both
    // being one record.
    auto active = add_set(record, record, "Weapon", 0);
    ASSERT_EQ(active, 1U);
    const Json& list = record["Sets"]["Weapon"];
    ASSERT_EQ(list.size(), 2U);
    EXPECT_EQ(set_entry_label(list[0], 0), "Set 1 ★");
    EXPECT_EQ(set_entry_label(list[1], 1), "Set 2");
    EXPECT_EQ(list[1]["gear"]["Name"], "Gun A");

    // Editing set 2 and adding a set: both hold the edit.
    const Json edited = weapon_record("Gun B", 120);
    // The live edit is first stored in the active set, index 1, and then copied to the new index
    // 2. Set 0 was not active and keeps Gun A.
    active = add_set(record, edited, "Weapon", *active);
    ASSERT_EQ(active, 2U);
    EXPECT_EQ(record["Sets"]["Weapon"][1]["gear"]["Name"], "Gun B");
    EXPECT_EQ(record["Sets"]["Weapon"][2]["gear"]["Name"], "Gun B");
    EXPECT_EQ(record["Sets"]["Weapon"][2]["markup"]["Weapon"], 120);
    EXPECT_EQ(record["Sets"]["Weapon"][0]["gear"]["Name"], "Gun A");

    while (record["Sets"]["Weapon"].size() < MAX_SETS) ASSERT_TRUE(add_set(record, edited, "Weapon", 0));
    // At MAX_SETS the call gives no value and leaves the list as it was.
    EXPECT_FALSE(add_set(record, edited, "Weapon", 0));
    EXPECT_EQ(record["Sets"]["Weapon"].size(), MAX_SETS);

    Json other = create_empty_loadout();
    other.erase("Sets");
    ASSERT_TRUE(add_set(other, other, "Armor", 0));
    EXPECT_EQ(other["Sets"].size(), 4U) << "a record without Sets gets the four lists";
}

TEST(LoadoutEditing, DeleteAndSwitchPutTheSetIntoTheRecord) {
    Json record = weapon_record("Gun A");
    add_set(record, record, "Weapon", 0);
    // Makes the second set differ from the first, so the survivor of the deletion below can be
    // told apart.
    store_live_section(record, weapon_record("Melee M"), "Weapon", 1);
    EXPECT_FALSE(delete_set(record, "Weapon", 5));
    // Once set 0 is gone, the former second set moves down to index 0, which is the index
    // returned. Showing it is a separate step, done below with put_set_into_record.
    const auto active = delete_set(record, "Weapon", 0);
    ASSERT_EQ(active, 0U);
    ASSERT_EQ(record["Sets"]["Weapon"].size(), 1U);
    Json shown = weapon_record("Gun A");
    put_set_into_record(shown, "Weapon", record["Sets"]["Weapon"][0]);
    EXPECT_EQ(shown["Gear"]["Weapon"]["Name"], "Melee M");
    EXPECT_FALSE(delete_set(record, "Weapon", 0)) << "the last set stays";

    Json sparse = create_empty_loadout();
    // A set that holds just a name still yields a complete section: enhancer count 0 and markup
    // 100. The section is called Healing, but its markup key is HealingTool.
    put_set_into_record(sparse, "Healing", Json{{"gear", {{"Name", "Kit"}}}});
    EXPECT_EQ(sparse["Gear"]["Healing"]["Name"], "Kit");
    EXPECT_EQ(sparse["Gear"]["Healing"]["Enhancers"]["Heal"], 0);
    EXPECT_EQ(sparse["Markup"]["HealingTool"], 100);

    Json accessories = create_empty_loadout();
    // Consumables given as bare strings end up as objects with a Name, and a pet without an Effect
    // ends up with a null one.
    put_set_into_record(accessories, "Accessories",
                        Json{{"gear", {{"Consumables", {"Pill"}}, {"Pet", {{"Name", "Cat"}}}}}});
    EXPECT_EQ(accessories["Gear"]["Consumables"], Json::parse(R"([{"Name":"Pill"}])"));
    EXPECT_EQ(accessories["Gear"]["Pet"]["Name"], "Cat");
    EXPECT_TRUE(accessories["Gear"]["Pet"]["Effect"].is_null());
}

// The default set wins if it holds the live gear; otherwise the first set that does is active; if
// none does, the default is active after all.
TEST(LoadoutEditing, ActiveSetOnApply) {
    // Sets: 0 default "A", 1 "B", 2 "B" again; Gear shows the named weapon.
    const auto record_with = [](const std::string& gear, int default_index) {
        Json record = weapon_record("A");
        // Gives A, A; the next two steps turn that into A, B and then A, B, B.
        add_set(record, record, "Weapon", 0);
        store_live_section(record, weapon_record("B"), "Weapon", 1);
        add_set(record, weapon_record("B"), "Weapon", 1);
        for (int i = 0; i < 3; ++i) record["Sets"]["Weapon"][i]["isDefault"] = i == default_index;
        // Has to follow the first add_set, which copies the record's own gear into the sets; set
        // earlier, the name would end up in set 0.
        record["Gear"]["Weapon"]["Name"] = gear;
        return record;
    };
    struct Case {
        const char* gear;
        int default_index;
        std::size_t active;
    };
    const Case cases[] = {
        {"A", 0, 0},  // the default holds the record's gear
        {"B", 0, 1},  // saved with set 2 active: the first equal set
        {"C", 0, 0},  // no set equals: the default
        {"C", 1, 1},  // a default second set opens active
        {"B", 2, 2},  // the default equals, although an earlier one does too
    };
    for (const auto& c : cases)
        EXPECT_EQ(active_set_on_apply(record_with(c.gear, c.default_index), "Weapon"), c.active)
            << c.gear << " default " << c.default_index;

    // Key order does not matter.
    Json reordered = record_with("B", 0);
    Json& gear = reordered["Sets"]["Weapon"][1]["gear"];
    // Built apart from the original because gear refers into the record and is still being
    // iterated.
    Json flipped = Json::object();
    for (auto it = gear.rbegin(); it != gear.rend(); ++it) flipped[it.key()] = it.value();
    gear = flipped;
    EXPECT_EQ(active_set_on_apply(reordered, "Weapon"), 1U);
    // A record with no sets for the section answers index 0.
    EXPECT_EQ(active_set_on_apply(create_empty_loadout(), "Armor"), 0U);
}

TEST(LoadoutEditing, RingsClothingAndAbilities) {
    const Json entities = Json::parse(R"([
        {"Name": "Left R", "Properties": {"Slot": "Left Finger"}},
        {"Name": "Left R2", "Properties": {"Slot": "Left Finger"}},
        {"Name": "Right R", "Properties": {"Slot": "Right Finger"}},
        {"Name": "Gloves A", "Properties": {"Slot": "Hands"}},
        {"Name": "Gloves B", "Properties": {"Slot": "Hands"}},
        {"Name": "Cape", "Properties": {}}
    ])");
    Json clothing = choose_ring(Json::array(), entities, "Right", "Right R");
    clothing = choose_ring(clothing, entities, "Left", "Left R");
    // Replaces Left R, since each side holds one ring; the right ring is untouched.
    clothing = choose_ring(clothing, entities, "Left", "Left R2");
    EXPECT_EQ(ring_on_side(clothing, "Left"), "Left R2");
    EXPECT_EQ(ring_on_side(clothing, "Right"), "Right R");
    EXPECT_EQ(clothing.size(), 2U);
    // A ring missing from the entities is still accepted, with the generic slot Ring, and is
    // appended last. The result is just inspected, so clothing keeps Left R2.
    EXPECT_EQ(choose_ring(clothing, entities, "Left", "Unlisted").back()["Slot"], "Ring");

    // The result is dereferenced unchecked, which relies on the name being listed and not being a
    // ring.
    clothing = *add_clothing(clothing, entities, "Gloves A");
    clothing = *add_clothing(clothing, entities, "Gloves B");
    clothing = *add_clothing(clothing, entities, "Cape");
    clothing = *add_clothing(clothing, entities, "Cape");
    std::vector<std::string> listed;
    for (const Json& e : clothing)
        listed.push_back(e["Name"].get<std::string>() + "/" + e["Slot"].get<std::string>());
    // Gloves B displaced Gloves A because both use Hands. Cape has no slot and is filed as
    // Unknown, where entries do not displace one another, so it appears twice.
    EXPECT_EQ(listed, (std::vector<std::string>{"Right R/Right Finger", "Left R2/Left Finger",
                                                "Gloves B/Hands", "Cape/Unknown", "Cape/Unknown"}));
    EXPECT_FALSE(add_clothing(clothing, entities, "Left R")) << "rings come only through the ring fields";
    EXPECT_FALSE(add_clothing(clothing, entities, "Nothing"));

    const Json pets = Json::parse(R"([{"Name": "Cat", "Effects": [
        {"Name": "Boost", "Properties": {"Strength": 5, "Unit": "%", "NutrioConsumptionPerHour": 2,
                                          "Unlock": {"Level": 10}}},
        {"Name": "Half", "Values": {"Value": 2.5}},
        {"Name": "Weak"},
        {}
    ]}])");
    // The padded name still finds the pet. Each key joins the ability's name and strength, the
    // strength coming from Properties.Strength or Values.Value; with neither, the key says 0
    // although the line shows a dash. The nameless fourth ability is called Effect 4 after its
    // position.
    const auto abilities = pet_abilities(pets, " Cat ");
    ASSERT_EQ(abilities.size(), 4U);
    EXPECT_EQ(abilities[0].lines, (std::vector<std::string>{"Strength: 5%", "Upkeep: 2/h", "Unlock: Lv 10"}));
    EXPECT_EQ(abilities[0].key, "Boost::5");
    EXPECT_EQ(abilities[1].key, "Half::2.5");
    EXPECT_EQ(abilities[2].lines, (std::vector<std::string>{"Strength: —", "Upkeep: N/A"}));
    EXPECT_EQ(abilities[2].key, "Weak::0");
    EXPECT_EQ(abilities[3].name, "Effect 4");
    EXPECT_TRUE(pet_abilities(pets, "Dog").empty());

    Json chosen = click_ability(nullptr, abilities[0]);
    EXPECT_EQ(chosen, "Boost::5");
    EXPECT_TRUE(click_ability(chosen, abilities[0]).is_null()) << "a second click clears it";
    EXPECT_TRUE(is_chosen_ability("Boost", abilities[0])) << "an older record's bare name";
    // A bare name counts as chosen, yet clicking it does not clear the choice: it is rewritten as
    // the full key.
    EXPECT_EQ(click_ability("Boost", abilities[0]), "Boost::5");
}

TEST(LoadoutEditing, ActionRecords) {
    Json record = create_empty_loadout();
    record["Id"] = 5;
    record["Name"] = "Hunt";
    record["public"] = true;
    record["share_code"] = "S";
    // The copy gets the id passed in and loses its sharing fields, so it does not carry the
    // original's share code.
    const Json clone = make_clone(record, "uuid");
    EXPECT_EQ(clone["Name"], "Hunt (copy)");
    EXPECT_EQ(clone["Id"], "uuid");
    EXPECT_FALSE(clone.contains("public"));
    EXPECT_FALSE(clone.contains("share_code"));
    record["Name"] = "";
    record["Gear"]["Weapon"]["Name"] = "Gun";
    // With an empty record name the weapon's name stands in.
    EXPECT_EQ(make_clone(record, "u")["Name"], "Gun (copy)");

    struct Code {
        const char* text;
        const char* code;
    };
    // The code is whatever follows the last slash, trimmed, so a link ending in a slash gives an
    // empty code.
    for (const auto& c : {Code{"https://x/tools/loadouts/ABC123", "ABC123"}, Code{"  TXT1 ", "TXT1"},
                          Code{"https://x/tools/loadouts/", ""}, Code{"a/ b ", "b"}})
        EXPECT_EQ(share_code_from_text(c.text), c.code) << c.text;

    // The data may be an object or a string of JSON. The title comes from the Name inside the
    // data, then from the outer name, then from a fixed fallback.
    const auto from_object = shared_record(Json::parse(R"({"name": "N", "data": {"Name": "Mine"}})"), "u1");
    ASSERT_TRUE(from_object);
    EXPECT_EQ((*from_object)["Name"], "Copy of Mine");
    EXPECT_EQ((*from_object)["Id"], "u1");
    const auto from_text = shared_record(Json::parse(R"({"name": "N", "data": "{\"Gear\": {}}"})"), "u2");
    ASSERT_TRUE(from_text);
    EXPECT_EQ((*from_text)["Name"], "Copy of N");
    EXPECT_EQ((*shared_record(Json::object(), "u3"))["Name"], "Copy of Imported Loadout");
    // Text that parses to something other than an object is refused just like text that does not
    // parse.
    EXPECT_FALSE(shared_record(Json::parse(R"({"data": "[1]"})"), "u"));
    EXPECT_FALSE(shared_record(Json::parse(R"({"data": "not json"})"), "u"));

    // An import keeps its own Id; the new one is used when the record has none.
    EXPECT_EQ(prepare_import(Json{{"Id", "kept"}, {"public", true}}, "new"), (Json{{"Id", "kept"}}));
    EXPECT_EQ(prepare_import(Json{{"Name", "x"}}, "new")["Id"], "new");

    struct FileName {
        const char* label;
        const char* file;
    };
    // Spaces and dots at the ends are dropped and each unsuitable character becomes one
    // underscore, so " .x*? " turns into x__. If nothing is left, as with "...", the name is
    // loadout.
    for (const auto& c :
         {FileName{"a/b:c", "a_b_c.json"}, FileName{" .x*? ", "x__.json"}, FileName{"...", "loadout.json"},
          FileName{"tab\there", "tab_here.json"}, FileName{"<b>x</b>", "_b_x__b_.json"}})
        EXPECT_EQ(export_file_name(c.label), c.file) << c.label;

    // The slash ending the base is not doubled, and the slash within the code is escaped so that
    // it does not start another path segment.
    EXPECT_EQ(share_link("https://site/", "A B/C"), "https://site/tools/loadouts/A%20B%2FC");
}

}  // namespace
}  // namespace vardant::loadout
