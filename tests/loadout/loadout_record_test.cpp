/*
 * Checks the helpers that label, inspect, wrap and store loadouts, which travel as plain JSON
 * values and not as a class. Most tests take a record from create_empty_loadout(), overwrite a few
 * keys and compare the answers with a table, so null, a wrong type or a missing key counts as
 * ordinary input. The store tests follow records both ways: into the account's wire form and back
 * out of it, and to a cache file and back. The last test passes a typed event through the bus. The
 * tests share no state.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/loadout/loadout_events.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/loadout_store.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::loadout {
namespace {

using test::fixture_path;
using test::read_file;

TEST(LoadoutRecord, EmptyRecordMatchesTheGoldenFileAndSharesNothing) {
    // Compared as text, so key order and indentation count as well as the values.
    EXPECT_EQ(write_json(create_empty_loadout(), JsonStyle::indented(2)),
              read_file(fixture_path("loadout/empty_loadout.json")));

    // Changes first at four nested places. If two calls handed out the same nested value, or a
    // common template were altered, second would differ from a freshly built record.
    Json first = create_empty_loadout();
    const Json second = create_empty_loadout();
    first["Gear"]["Clothing"].push_back(Json{{"Name", "Hat"}});
    first["Gear"]["Weapon"]["Scope"]["Sight"]["Name"] = "S";
    first["Markup"]["Armors"]["Head"] = 5;
    first["Sets"]["Weapon"].push_back(1);
    EXPECT_EQ(second, create_empty_loadout());
}

TEST(LoadoutRecord, LabelFollowsNameThenGear) {
    // The three inputs are Json and not strings because null and numbers are tried too.
    struct Case {
        Json name;
        Json weapon;
        Json armor;
        std::string label;
    };
    // A trimmed Name wins unless it is blank, not a string or the default "New Loadout"; then the
    // gear decides. The weapon is required there: "W" with "A" gives "W (A)" and "W" alone gives
    // "W", but "A" alone falls back to "New Loadout".
    const Case cases[] = {
        {"  My Hunt ", "W", "A", "My Hunt"},
        {"New Loadout", " W ", " A ", "W (A)"},
        {"New Loadout", nullptr, "A", "New Loadout"},
        {"   ", "W", nullptr, "W"},
        {"", "", "A", "New Loadout"},
        {nullptr, "W", "A", "W (A)"},
        {7, "W", 3, "W"},
    };
    for (const auto& c : cases) {
        Json record = create_empty_loadout();
        record["Name"] = c.name;
        record["Gear"]["Weapon"]["Name"] = c.weapon;
        record["Gear"]["Armor"]["SetName"] = c.armor;
        EXPECT_EQ(get_loadout_label(record), c.label) << record["Name"].dump();
    }
    // Missing keys, a record that is not an object and a Weapon that is a string must all end in
    // the default label, without throwing.
    EXPECT_EQ(get_loadout_label(Json::object()), "New Loadout");
    EXPECT_EQ(get_loadout_label(Json::array()), "New Loadout");
    EXPECT_EQ(get_loadout_label(Json{{"Gear", {{"Weapon", "not a map"}}}}), "New Loadout");
}

TEST(LoadoutRecord, LimitedNameRingSlotAndItemTag) {
    // The last bracket group must close the name, follow a space and hold exactly "L" between
    // commas. "Gun (M, L)" fails because its second part is " L" with the space, while "Gun (M,L)"
    // passes. " (L)" fails because no name stands before the group.
    const std::pair<std::string, bool> limited[] = {
        {"ArMatrix LR-30 (L)", true}, {"Gun (L,M)", true}, {"Gun (M, L)", false}, {"Gun(L)", false},
        {"Gun (l)", false},           {"", false},         {"Gun (L) x", false},  {"Gun (L))", false},
        {"Gun (a (L)", true},         {"Gun (M,L)", true}, {"Gun ()", false},     {" (L)", false},
    };
    for (const auto& [name, expected] : limited) EXPECT_EQ(is_limited_name(name), expected) << name;

    // Either word, "finger" or "ring", is enough, in any letter case.
    const std::pair<std::string, bool> rings[] = {
        {"Left Finger", true}, {"RING", true}, {"Hands", false}, {"", false}, {"fInGeR", true}};
    for (const auto& [slot, expected] : rings) EXPECT_EQ(is_ring_slot(slot), expected) << slot;

    struct Tag {
        std::string name;
        std::string tag;
        bool expected;
    };
    // Parts are compared untrimmed: "Gun (L, M)" has the tag " M" but not "M". Just the last group
    // counts, so "A (L) (x)" has no "L". Empty brackets hold one empty part, which is why "Gun ()"
    // matches "".
    const Tag tags[] = {
        {"Gun (L)", "L", true},     {"Gun (L,M)", "M", true}, {"Gun (L, M)", "M", false},
        {"Gun (L, M)", " M", true}, {"", "L", false},         {"Gun", "L", false},
        {"Gun (L) ", "L", false},   {"Gun(L)", "L", false},   {"A (x) (L)", "L", true},
        {"A (L) (x)", "L", false},  {"Gun (L)", "", false},   {"Gun ()", "", true},
    };
    for (const auto& t : tags) EXPECT_EQ(has_item_tag(t.name, t.tag), t.expected) << t.name << " / " << t.tag;
}

TEST(LoadoutRecord, EntityNamesAndPetAbilityKeys) {
    // Eight elements give three names, sorted and without duplicates. A null top-level Name falls
    // back to Properties.Name, which yields "Gamma"; empty names, numbers and elements without a
    // name are skipped.
    const Json entities = Json::parse(R"([
        {"Name": "Beta"}, {"Properties": {"Name": "Alpha"}}, {"Name": ""}, {"Name": "Beta"},
        {"Name": null, "Properties": {"Name": "Gamma"}}, {}, 3, {"Name": 5}])");
    EXPECT_EQ(entity_names(entities), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_TRUE(entity_names(Json::object()).empty());

    // Properties.Strength comes first, but a zero or a string there is passed over for the figures
    // in Values, and with no figure at all the key ends in 0. The number keeps its JSON form, so
    // 4.0 gives "Name::4.0" and not "Name::4".
    const std::pair<const char*, const char*> keys[] = {
        {R"({"Name": "Name", "Properties": {"Strength": 5}})", "Name::5"},
        {R"({"Name": "Name", "Values": {"Value": 2.5}})", "Name::2.5"},
        {R"({"Name": "Name"})", "Name::0"},
        {R"({"Name": "Name", "Properties": {"Strength": 0}, "Values": {"Strength": 3}})", "Name::3"},
        {R"({"Name": "Name", "Properties": {"Strength": "7"}, "Values": {"Value": 4.0}})", "Name::4.0"},
        {R"({"Name": "Name", "Values": {"Strength": -2}})", "Name::-2"},
    };
    for (const auto& [ability, key] : keys) EXPECT_EQ(pet_ability_key(Json::parse(ability)), key) << ability;
}

TEST(LoadoutRecord, IdTextAndConsumables) {
    EXPECT_EQ(loadout_id_text(Json(1000)), "1000");
    EXPECT_EQ(loadout_id_text(Json("abc")), "abc");
    // No Id gives nullopt, which stays distinct from every text an Id could have.
    EXPECT_EQ(loadout_id_text(Json(nullptr)), std::nullopt);

    Json record = create_empty_loadout();
    // A bare string is lifted into an object with a Name, an object passes through, and the number
    // is dropped, leaving two entries.
    record["Gear"]["Consumables"] = Json::parse(R"(["Tonic", {"Name": "Pill"}, 4])");
    const auto entries = consumable_entries(record);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], Json({{"Name", "Tonic"}}));
    EXPECT_EQ(entries[1], Json({{"Name", "Pill"}}));
}

TEST(LoadoutStore, WireFormAndUnwrapping) {
    Json record = create_empty_loadout();
    Json body = wrap_loadout_for_account(record);
    EXPECT_EQ(body, Json({{"name", "New Loadout"}, {"data", record}, {"public", false}}));
    record["Name"] = "Mine";
    // Public needs a real JSON true; the string "true" must not publish a loadout.
    record["public"] = "true";
    EXPECT_EQ(wrap_loadout_for_account(record)["public"], false);
    record["public"] = true;
    body = wrap_loadout_for_account(record);
    EXPECT_EQ(body["name"], "Mine");
    EXPECT_EQ(body["public"], true);
    EXPECT_EQ(wrap_loadout_for_account(Json{{"Name", 5}})["name"], "New Loadout");

    // Row by row: "id" 7 beats "Id" 8; "Id" serves when "id" is missing; with neither, Id becomes
    // null and "yes" does not count as public; a row whose data is a string is handed back as it
    // came.
    const Json answer = Json::parse(R"([
        {"id": 7, "Id": 8, "name": "n", "data": {"Name": "A", "Id": null, "Skill": {}}, "public": true,
         "share_code": "abc", "last_update": "t"},
        {"Id": "x", "data": {"Name": "B"}},
        {"data": {"Name": "C"}, "public": "yes"},
        {"id": 9, "data": "{\"Name\": \"D\"}"}])");
    const Json unwrapped = unwrap_server_record(answer);
    // Elements that are not objects are dropped without disturbing the rows around them.
    Json with_strays = answer;
    with_strays.insert(with_strays.begin(), nullptr);
    with_strays.push_back("text");
    EXPECT_EQ(unwrap_server_record(with_strays), unwrapped);
    ASSERT_EQ(unwrapped.size(), 4u);
    // Text comparison pins the key order: Id is filled in at its old place between Name and Skill,
    // and the two added keys follow at the end. last_update does not enter the record.
    EXPECT_EQ(write_json(unwrapped[0]), R"({"Name":"A","Id":7,"Skill":{},"public":true,"share_code":"abc"})");
    EXPECT_EQ(write_json(unwrapped[1]), R"({"Name":"B","Id":"x","public":false,"share_code":""})");
    EXPECT_EQ(write_json(unwrapped[2]), R"({"Name":"C","Id":null,"public":false,"share_code":""})");
    EXPECT_EQ(unwrapped[3], answer[3]);
    // A single object, not in a list, comes back as a single record.
    EXPECT_EQ(unwrap_server_record(answer[1]), unwrapped[1]);
}

TEST(LoadoutStore, CacheReadsAndAtomicWrites) {
    test::TempDir dir("loadout-cache");
    const auto path = dir.path() / "sub" / "loadouts.json";

    // A missing file is not an error, so a first start can be told from a failed read.
    auto read = read_loadout_cache(path);
    EXPECT_FALSE(read.existed);
    EXPECT_TRUE(read.records.empty());
    EXPECT_TRUE(read.error.empty());

    // The "sub" folder does not exist yet, so the write has to create it; the second record
    // carries a non-ASCII name through the round trip.
    const std::vector<Json> records = {create_empty_loadout(), Json{{"Name", "é"}}};
    write_loadout_cache(path, records);
    EXPECT_EQ(read_file(path), write_json(Json(records), JsonStyle::indented(2)));
    read = read_loadout_cache(path);
    EXPECT_TRUE(read.existed);
    EXPECT_EQ(read.records, records);

    // Valid JSON that is not a list yields no records and no error, unlike the torn file below.
    test::write_file(dir / "object.json", R"({"Name": "x"})");
    read = read_loadout_cache(dir / "object.json");
    EXPECT_TRUE(read.existed && read.records.empty() && read.error.empty());

    test::write_file(dir / "torn.json", R"([{"Name": )");
    read = read_loadout_cache(dir / "torn.json");
    EXPECT_TRUE(read.records.empty());
    EXPECT_FALSE(read.error.empty());

    // A folder cannot be read as a file, whatever the permissions (CI runs as root).
    std::filesystem::create_directories(dir / "folder.json");
    read = read_loadout_cache(dir / "folder.json");
    EXPECT_TRUE(read.existed);
    EXPECT_FALSE(read.error.empty());

    // A folder in the temporary file's place: the write fails and the old
    // file stays byte for byte.
    const std::string before = read_file(path);
    std::filesystem::create_directories(path.string() + ".tmp");
    EXPECT_ANY_THROW(write_loadout_cache(path, {Json{{"Name", "lost"}}}));
    EXPECT_EQ(read_file(path), before);
}

TEST(LoadoutEvents, ActiveLoadoutTravelsTyped) {
    EventBus bus;
    // Stays empty unless the handler runs. No event loop turns here, so the check below needs the
    // event delivered before the bus calls return.
    std::optional<ActiveLoadoutChanged> received;
    const auto token = bus.subscribe(active_loadout_changed_event,
                                     [&](const ActiveLoadoutChanged& event) { received = event; });
    LoadoutStats stats;
    stats.dps = 2.5;
    bus.publish(active_loadout_changed_event, ActiveLoadoutChanged{create_empty_loadout(), "Gun", stats});
    bus.unsubscribe(active_loadout_changed_event, token);
    ASSERT_TRUE(received);
    EXPECT_EQ(active_loadout_changed_event.name, "active_loadout_changed");
    EXPECT_EQ(received->weapon_name, "Gun");
    EXPECT_EQ(received->stats, stats);
}

}  // namespace
}  // namespace vardant::loadout
