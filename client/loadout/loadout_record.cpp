/*
 * Creates blank loadout records and reads names, ids, labels and list entries out of existing
 * ones. The readers go through find_member and path, which answer null for a missing part, and
 * then check the JSON kind before taking a value, so a misshapen record yields an empty or default
 * answer. No state is kept between calls; results are copies, apart from the pointers path hands
 * to its callers here.
 */
#include "client/loadout/loadout_record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

#include "client/api/value_text.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"

namespace vardant::loadout {
namespace {

// One list drives the armor slots and both per-part markup maps, so the three hold the same keys.
constexpr const char* BODY_PARTS[] = {"Head", "Torso", "Arms", "Hands", "Legs", "Shins", "Feet"};

// A braced list of pairs that each start with a text becomes a JSON object, not an array; the
// nested braces further down rely on the same rule.
Json name_only() { return Json{{"Name", nullptr}}; }

Json per_body_part(const Json& value) {
    Json parts = Json::object();
    for (const char* part : BODY_PARTS) parts[part] = value;
    return parts;
}

std::string stripped_text(const Json& value) {
    if (!value.is_string()) return {};
    return std::string(trim_white_space(value.get_ref<const std::string&>()));
}

// Follows one key per step and gives null at the first one missing. The pointer leads into
// `record`, so it is valid only while that record lives unchanged.
const Json* path(const Json& record, std::initializer_list<const char*> keys) {
    const Json* at = &record;
    for (const char* key : keys) {
        at = find_member(*at, key);
        if (!at) return nullptr;
    }
    return at;
}

// Only the haystack is lowered here: a needle holding a capital letter would not match.
bool has_text(std::string_view haystack, std::string_view lowered_needle) {
    return lower_text(haystack).find(lowered_needle) != std::string::npos;
}

}  // namespace

Json create_empty_loadout() {
    Json weapon = Json::object();
    weapon["Name"] = nullptr;
    weapon["Amplifier"] = name_only();
    // The scope carries a sight of its own, apart from the weapon's Sight; the markup map likewise
    // has both "Sight" and "ScopeSight".
    weapon["Scope"] = Json{{"Name", nullptr}, {"Sight", name_only()}};
    weapon["Sight"] = name_only();
    weapon["Absorber"] = name_only();
    weapon["Implant"] = name_only();
    weapon["Matrix"] = name_only();
    weapon["Enhancers"] = Json{{"Damage", 0}, {"Accuracy", 0}, {"Range", 0}, {"Economy", 0}, {"SkillMod", 0}};

    Json armor = Json::object();
    armor["SetName"] = nullptr;
    armor["PlateName"] = nullptr;
    armor["ManageIndividual"] = false;
    for (const char* part : BODY_PARTS) armor[part] = Json{{"Name", nullptr}, {"Plate", name_only()}};
    armor["Enhancers"] = Json{{"Defense", 0}, {"Durability", 0}};

    Json gear = Json::object();
    gear["Weapon"] = std::move(weapon);
    gear["Armor"] = std::move(armor);
    gear["Healing"] = Json{{"Name", nullptr}, {"Enhancers", {{"Heal", 0}, {"Economy", 0}, {"SkillMod", 0}}}};
    gear["Clothing"] = Json::array();
    gear["Consumables"] = Json::array();
    gear["Pet"] = Json{{"Name", nullptr}, {"Effect", nullptr}};

    Json markup = Json::object();
    for (const char* key : {"Weapon", "Ammo", "Amplifier", "Absorber", "Scope", "Sight", "ScopeSight",
                            "Matrix", "Implant", "ArmorSet", "PlateSet"})
        markup[key] = 100;
    markup["Armors"] = per_body_part(100);
    markup["Plates"] = per_body_part(100);
    markup["HealingTool"] = 100;

    Json record = Json::object();
    record["Id"] = nullptr;
    record["Name"] = NEW_LOADOUT_NAME;
    record["Properties"] =
        Json{{"BonusDamage", 0}, {"BonusCritChance", 0}, {"BonusCritDamage", 0}, {"BonusReload", 0}};
    record["Gear"] = std::move(gear);
    record["Sets"] = Json{{"Weapon", Json::array()},
                          {"Armor", Json::array()},
                          {"Healing", Json::array()},
                          {"Accessories", Json::array()}};
    record["Skill"] = Json{{"Hit", 200}, {"Dmg", 200}, {"Heal", 200}};
    record["Markup"] = std::move(markup);
    return record;
}

// A record still called "New Loadout" counts as unnamed and is labelled by its gear: weapon "A"
// with armor set "B" gives "A (B)".
std::string get_loadout_label(const Json& record) {
    const Json* name = find_member(record, "Name");
    std::string label = name ? stripped_text(*name) : std::string();
    if (!label.empty() && label != NEW_LOADOUT_NAME) return label;
    const Json* weapon_name = path(record, {"Gear", "Weapon", "Name"});
    const Json* set_name = path(record, {"Gear", "Armor", "SetName"});
    const std::string weapon = weapon_name ? stripped_text(*weapon_name) : std::string();
    const std::string armor = set_name ? stripped_text(*set_name) : std::string();
    if (!weapon.empty() && !armor.empty()) return weapon + " (" + armor + ")";
    if (!weapon.empty()) return weapon;
    // An armor set without a weapon ends here as well, since the set name only ever supplements
    // the weapon's.
    return std::string(NEW_LOADOUT_NAME);
}

bool is_limited_name(std::string_view name) {
    // The tag list may hold no ")", so it starts after the last " (" and
    // runs to the final ")".
    if (name.empty() || name.back() != ')') return false;
    const std::string_view body = name.substr(0, name.size() - 1);
    const auto open = body.rfind(" (");
    // Position 0 would mean nothing stands before the tag list, so a text like " (L)" is not taken
    // for a tagged name.
    if (open == std::string_view::npos || open == 0) return false;
    const std::string_view tags = body.substr(open + 2);
    // Turns away names such as "X (L) b)": the part after the last " (" is "L) b", which is no
    // plain tag list. "X (M,L)" passes with "M,L" and is then searched for the exact tag.
    if (tags.find(')') != std::string_view::npos) return false;
    return has_item_tag(name, "L");
}

bool is_ring_slot(std::string_view slot) { return has_text(slot, "ring") || has_text(slot, "finger"); }

std::vector<std::string> entity_names(const Json& entities) {
    // The set does both the sorting and the removal of duplicates.
    std::set<std::string> names;
    if (entities.is_array()) {
        for (const Json& entity : entities) {
            const Json* name = find_member(entity, "Name");
            // The fallback applies when Name is missing or not text. An empty Name is still text,
            // so it does not fall back and the entity is dropped below.
            if (!name || !name->is_string()) name = path(entity, {"Properties", "Name"});
            if (name && name->is_string() && !name->get_ref<const std::string&>().empty())
                names.insert(name->get<std::string>());
        }
    }
    return {names.begin(), names.end()};
}

std::string pet_ability_strength(const Json& ability) {
    for (const Json* value : {path(ability, {"Properties", "Strength"}),
                              path(ability, {"Values", "Strength"}), path(ability, {"Values", "Value"})}) {
        // A zero is passed over like a missing value: Strength 0 with Values.Value 5 gives "5".
        if (!value || !value->is_number() || value->get<double>() == 0) continue;
        // dump() keeps an integer's digits exactly but would write the real 5.0 as "5.0", so reals
        // take the shortest form instead.
        return value->is_number_float() ? format_shortest(value->get<double>()) : value->dump();
    }
    return "0";
}

// The strength is part of the key, so an ability "A" of strength 5 is "A::5" and stops matching a
// stored key once its strength changes. Without a name the key starts with "::".
std::string pet_ability_key(const Json& ability) {
    const Json* name = find_member(ability, "Name");
    const std::string text = name && name->is_string() ? name->get<std::string>() : std::string();
    return text + "::" + pet_ability_strength(ability);
}

std::optional<std::string> loadout_id_text(const Json& id) {
    // A discarded value is what a non-throwing parse leaves on failure; it counts as no id, like
    // null.
    if (id.is_null() || id.is_discarded()) return std::nullopt;
    return api::ValueText(id).str();
}

// The entries are copies, so a caller may change them without touching the record. Objects pass
// through as they are, even without a Name.
std::vector<Json> consumable_entries(const Json& record) {
    std::vector<Json> entries;
    const Json* list = path(record, {"Gear", "Consumables"});
    if (!list || !list->is_array()) return entries;
    for (const Json& entry : *list) {
        if (entry.is_string())
            entries.push_back(Json{{"Name", entry}});
        else if (entry.is_object())
            entries.push_back(entry);
    }
    return entries;
}

}  // namespace vardant::loadout
