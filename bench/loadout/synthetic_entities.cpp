/*
 * Builds the reference data that the loadout benchmarks evaluate against, and the plain texts that
 * the in-process benchmark feeds to its sandbox. One seeded generator draws the random values in
 * the order of the statements, and one counter numbers the generated records across the lists, so
 * a moved or added draw changes what follows. Four lists begin with records from fixture files;
 * the rest are wholly generated. The finished lists are shared and read-only. The sandbox
 * functions turn the same set, the contract scripts and the ranged loadout into strings for the
 * script protocol.
 */
#include "bench/loadout/synthetic_entities.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

#include "client/loadout/loadout_bridge.h"
#include "client/loadout/script_protocol.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::bench {
namespace {

class Maker {
public:
    explicit Maker(unsigned seed) : random_(seed) {}

    double number(double low, double high) {
        // Rounds to two decimals: 3.14159 becomes 314.159, then 314, then 3.14. That keeps the
        // JSON text short, and a draw just under the upper bound can round up to it.
        return std::round(std::uniform_real_distribution<double>(low, high)(random_) * 100) / 100;
    }
    int whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string words(int count) {
        static const char* const WORDS[] = {"ridge", "glint", "tarn",   "calder", "focus", "field",
                                            "patch", "guard", "storm",  "amber",  "vale",  "frost",
                                            "ember", "drift", "hollow", "crest"};
        std::string text;
        for (int i = 0; i < count; ++i) {
            if (i) text += ' ';
            // whole() includes both bounds, so 0 to 15 reaches each of the 16 words; a longer
            // table needs a higher bound.
            text += WORDS[whole(0, 15)];
        }
        return text;
    }
    Json economy() {
        return Json{{"Decay", number(0.01, 5)},
                    {"AmmoBurn", whole(0, 300)},
                    {"MaxTT", number(1, 500)},
                    {"MinTT", number(0, 1)},
                    {"Efficiency", number(10, 80)}};
    }
    Json record(int id, const std::string& kind, Json properties) {
        properties["Weight"] = number(0.1, 10);
        // The description makes up the bulk of the set: 155 words on average, of about five
        // letters and a blank, come to some 930 bytes a record, or nearly 9 MB over roughly 9350
        // records.
        properties["Description"] = words(whole(90, 220));
        // The id ends the name, as in "Weapon amber vale 1001", so generated names stay distinct
        // though the words repeat.
        return Json{{"Id", id},
                    {"Name", kind + " " + words(2) + " " + std::to_string(id)},
                    {"Properties", std::move(properties)}};
    }

private:
    std::mt19937 random_;
};

std::shared_ptr<const Json> list_of(Json list) { return std::make_shared<const Json>(std::move(list)); }

}  // namespace

loadout::LoadoutEntities synthetic_entities(unsigned seed) {
    Maker make(seed);
    int id = 1000;
    // Calls properties() once per record, so each gets values of its own. The id is raised before
    // use, which makes 1001 the first.
    auto many = [&](int count, const std::string& kind, auto properties) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back(make.record(++id, kind, properties()));
        return list;
    };
    Json weapons = Json::parse(test::read_file(
        test::fixture_path("loadout/service/pub/weapons.json")));  // the fixture weapons first
    // Fills the list up to 3000, fixture weapons included: 4 of them would leave 2996 to make.
    // With more than 3000 the count is negative and many() adds nothing.
    Json generated = many(3000 - static_cast<int>(weapons.size()), "Weapon", [&] {
        return Json{
            {"Class", "Ranged"},
            {"Type", "BLP"},
            {"UsesPerMinute", make.whole(10, 120)},
            {"Range", make.number(2, 100)},
            {"Damage",
             {{"Impact", make.number(0, 30)}, {"Burn", make.number(0, 30)}, {"Cut", make.number(0, 10)}}},
            {"Economy", make.economy()}};
    });
    for (auto& weapon : generated) weapons.push_back(std::move(weapon));
    auto armour = [&] {
        return Json{{"Defense",
                     {{"Cut", make.number(0, 10)},
                      {"Stab", make.number(0, 10)},
                      {"Impact", make.number(0, 10)},
                      {"Burn", make.number(0, 10)},
                      {"Cold", make.number(0, 10)}}},
                    {"Economy", make.economy()}};
    };
    Json armor_sets = Json::parse(test::read_file(test::fixture_path("loadout/service/pub/armorsets.json")));
    // Here, as for the tools and stimulants below, the generated records come on top of the
    // fixture's, so the list's length depends on the file.
    for (auto& set : many(200, "Set", armour)) armor_sets.push_back(std::move(set));
    Json tools = Json::parse(test::read_file(test::fixture_path("loadout/service/pub/medicaltools.json")));
    for (auto& tool : many(200, "Tool", [&] {
             return Json{{"MaxHeal", make.number(10, 60)},
                         {"MinHeal", make.number(1, 10)},
                         {"UsesPerMinute", make.whole(10, 40)},
                         {"Economy", make.economy()}};
         }))
        tools.push_back(std::move(tool));
    Json stimulants = Json::parse(test::read_file(test::fixture_path("loadout/service/pub/stimulants.json")));
    for (auto& stimulant : many(400, "Stimulant", [&] { return Json{{"Duration", make.whole(60, 3600)}}; }))
        stimulants.push_back(std::move(stimulant));
    auto simple = [&] { return Json{{"Economy", make.economy()}, {"Bonus", make.number(0, 5)}}; };

    loadout::LoadoutEntities entities;
    entities["weapons"] = list_of(std::move(weapons));
    entities["amplifiers"] = list_of(many(800, "Amp", simple));
    entities["scopes_sights"] = list_of(many(300, "Sight", simple));
    entities["absorbers"] = list_of(many(100, "Absorber", simple));
    entities["implants"] = list_of(many(200, "Implant", simple));
    entities["armors"] = list_of(many(1400, "Armor", armour));
    entities["armor_platings"] = list_of(many(300, "Plate", armour));
    entities["armor_sets"] = list_of(std::move(armor_sets));
    entities["clothing"] = list_of(many(2000, "Clothing", [&] { return Json{{"Slot", make.words(1)}}; }));
    entities["pets"] = list_of(many(150, "Pet", simple));
    entities["stimulants"] = list_of(std::move(stimulants));
    entities["medical_tools"] = list_of(std::move(tools));
    entities["effects"] = list_of(many(300, "Effect", [&] {
        return Json{{"Unit", "%"}, {"Cap", make.whole(1, 50)}};
    }));
    return entities;
}

std::size_t entities_json_size(const loadout::LoadoutEntities& entities) {
    std::size_t size = 0;
    // Writes each list out as text just to measure it, which costs a full serialisation of the
    // set, so call it outside a timed loop. The keys are not counted.
    for (const auto& [key, list] : entities) size += write_json(*list).size();
    return size;
}

std::vector<std::string> weapon_names(const loadout::LoadoutEntities& entities) {
    std::vector<std::string> names;
    // Needs a "weapons" list whose entries each have a text "Name".
    for (const auto& weapon : *entities.at("weapons")) names.push_back(weapon["Name"].get<std::string>());
    return names;
}

std::string fixture_file(const std::string& relative) { return test::fixture_path(relative).string(); }

}  // namespace vardant::bench

// For the in-process sandbox benchmark, which is built without RTTI and so
// takes plain texts.
namespace vardant::bench {

std::vector<std::string> sandbox_scripts() {
    std::vector<std::string> scripts;
    // The order of JS_FILES has to match the names that the sandbox benchmark pairs with these
    // texts by index.
    for (const auto file : loadout::JS_FILES) {
        scripts.push_back(loadout::strip_esm(
            loadout::read_script_file(test::fixture_path("loadout/scripts/contract") / std::string(file))));
    }
    return scripts;
}

std::vector<std::string> sandbox_resident_fields() {
    const loadout::ResidentSet set = loadout::loadout_resident_set(synthetic_entities());
    std::vector<std::string> fields;
    // Each value takes three fields: a one-character marker, its name and its JSON.
    for (const auto& [name, json] : set.values)
        fields.insert(fields.end(), {std::string(1, loadout::protocol::RESIDENT_VALUE), name, json});
    for (const auto& object : set.objects) {
        std::vector<std::string_view> members;
        // An object takes three fields too, with its members packed into the last as key, name,
        // key, name; two members make four entries. The views point into the set, which outlives
        // the encoding.
        for (const auto& [key, name] : object.members) members.insert(members.end(), {key, name});
        fields.insert(fields.end(), {std::string(1, loadout::protocol::RESIDENT_OBJECT), object.name,
                                     loadout::protocol::encode_fields(members)});
    }
    return fields;
}

std::string sandbox_loadout_text() {
    // Parsing and writing again gives the text as the program's own writer forms it, and a
    // malformed fixture fails here, before the timing.
    return write_json(Json::parse(test::read_file(test::fixture_path("loadout/loadouts/ranged.json"))));
}

}  // namespace vardant::bench
