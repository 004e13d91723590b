/*
 * Turns loadout records, held as JSON, into what the editor shows, and applies its edits:
 * statistic texts, gear sets, rings, clothing and pet abilities, then copies, imports and share
 * links. Gear passes through section_gear and section_markup, which give a section one fixed shape
 * whether it is saved, applied or compared. A live section is overwritten when a set is put into
 * the record, so unsaved gear has to go through store_live_section first. No state is kept between
 * calls beyond constant tables; records change only through the reference passed in, and other
 * functions return new values.
 */
#include "client/loadout/loadout_editing.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <string>

#include "client/api/url_encoding.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"
#include "client/loadout/loadout_record.h"

namespace vardant::loadout {
namespace {

// ---- small JSON readers that never throw ----

const Json* at_path(const Json& value, std::initializer_list<std::string_view> path) {
    // Borrows from the value and copies nothing, so the result lasts only while that value lives
    // unchanged. A missing key or a non-object on the way gives nullptr; a stored null gives a
    // pointer to that null, which callers test for themselves.
    const Json* node = &value;
    for (std::string_view key : path) {
        if (!node->is_object()) return nullptr;
        const auto it = node->find(std::string(key));
        if (it == node->end()) return nullptr;
        node = &*it;
    }
    return node;
}

// Missing, non-string and empty names all become null, so they count as the same gear when sets
// are compared.
Json name_or_null(const Json& value, std::initializer_list<std::string_view> path) {
    const Json* node = at_path(value, path);
    return node != nullptr && node->is_string() && !node->get<std::string>().empty() ? *node : Json(nullptr);
}

// Returns the number with its stored type, and 0 for a missing or non-numeric one, so an absent
// enhancer equals one stored as 0.
Json count_at(const Json& value, std::initializer_list<std::string_view> path) {
    const Json* node = at_path(value, path);
    return node != nullptr && node->is_number() ? *node : Json(0);
}

// A missing or non-numeric markup reads as 100, so an entry without markup equals one that stores
// 100 under each key of its section.
Json markup_at(const Json& markup, std::string_view key) {
    const Json* node = at_path(markup, {key});
    return node != nullptr && node->is_number() ? *node : Json(100);
}

// A string is returned without the quotes that dump() would put around it; other values appear as
// JSON text.
std::string json_text(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A section not listed here, such as Accessories, has no markup keys: its markup is then an empty
// object and never makes two sets differ. The lists are static, so the returned reference stays
// valid.
const std::vector<std::string_view>& markup_keys(std::string_view section) {
    static const std::vector<std::string_view> weapon{
        "Weapon", "Ammo", "Amplifier", "Scope", "Sight", "ScopeSight", "Absorber", "Matrix", "Implant"};
    static const std::vector<std::string_view> armor{"ArmorSet", "PlateSet"};
    static const std::vector<std::string_view> healing{"HealingTool"};
    static const std::vector<std::string_view> none;
    if (section == "Weapon") return weapon;
    if (section == "Armor") return armor;
    if (section == "Healing") return healing;
    return none;
}

// Reads just the given names, so other counts under Enhancers are dropped and each given name is
// present in the result.
Json enhancers(const Json& gear, std::initializer_list<std::string_view> names) {
    Json counts = Json::object();
    for (std::string_view name : names) counts[std::string(name)] = count_at(gear, {"Enhancers", name});
    return counts;
}

// nlohmann's JSON reads a braced list of pairs that start with a string as an object, so this
// gives {"Name": ...} and not an array.
Json named(Json name) { return Json{{"Name", std::move(name)}}; }

// Brings both stored forms to one: the string "X" becomes {"Name": "X"}, an object is kept with
// all its keys, and anything else is dropped. Order is kept.
Json consumables_of(const Json& list) {
    Json entries = Json::array();
    if (!list.is_array()) return entries;
    for (const Json& entry : list) {
        if (entry.is_string())
            entries.push_back(named(entry));
        else if (entry.is_object())
            entries.push_back(entry);
    }
    return entries;
}

// The comparison of stored sets ignores key order.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(value.dump()); }

// Creates what is missing, unlike stored_sets, which only looks. The record must be an object or
// null, since indexing any other JSON type by key throws. The reference points into the record and
// is lost when the record's Sets value is replaced.
Json& section_list(Json& record, std::string_view section) {
    // Sets that are absent, empty or not an object are rebuilt with an empty list for every
    // section. An object that already has keys is kept, and only the requested section is repaired
    // below.
    if (!record["Sets"].is_object() || record["Sets"].empty()) {
        record["Sets"] = Json::object();
        for (std::string_view name : SET_SECTIONS) record["Sets"][std::string(name)] = Json::array();
    }
    Json& list = record["Sets"][std::string(section)];
    if (!list.is_array()) list = Json::array();
    return list;
}

const Json* stored_sets(const Json& record, std::string_view section) {
    const Json* list = at_path(record, {"Sets", section});
    return list != nullptr && list->is_array() ? list : nullptr;
}

std::string strip(std::string_view text) { return std::string(trim_white_space(text)); }

// The first entity with exactly this name wins; non-object entries are skipped.
const Json* entity_named(const Json& entities, std::string_view name) {
    if (!entities.is_array()) return nullptr;
    for (const Json& entity : entities)
        if (entity.is_object() && string_at(entity, {"Name"}) == name) return &entity;
    return nullptr;
}

}  // namespace

// ---- statistics panel ----

const std::vector<StatRow>& loadout_stat_rows() {
    using F = StatFormat;
    using S = LoadoutStats;
    // Built once, on the first call. The format has to match the unit of the field: crit chance
    // and crit damage are fractions that are multiplied by 100 for display, while efficiency and
    // block chance are printed as they stand. The text row has no number function, so it must not
    // reach row.number.
    static const std::vector<StatRow> rows{
        {"Efficiency", "", "%", F::one_decimal, [](const S& s) { return s.efficiency; }},
        {"DPS", "", "", F::plain, [](const S& s) { return s.dps; }},
        {"DPP", "", "", F::plain, [](const S& s) { return s.dpp; }},
        {"Total Damage", "Offense", "", F::plain, [](const S& s) { return s.total_damage; }},
        {"Range", "Offense", " m", F::plain, [](const S& s) { return s.range; }},
        {"Crit Chance", "Offense", "%", F::percent_one_decimal, [](const S& s) { return s.crit_chance; }},
        {"Crit Damage", "Offense", "%", F::percent_one_decimal, [](const S& s) { return s.crit_damage; }},
        {"Effective Damage", "Offense", "", F::plain, [](const S& s) { return s.effective_damage; }},
        {"Reload", "Offense", " s", F::plain, [](const S& s) { return s.reload; }},
        {"Cost", "Offense", " PEC", F::four_decimals, [](const S& s) { return s.cost; }},
        {"Decay", "Economy", " PEC", F::four_decimals, [](const S& s) { return s.decay; }},
        {"Ammo Burn", "Economy", "", F::whole, [](const S& s) { return s.ammo_burn; }},
        {"Weapon Cost", "Economy", " PEC", F::four_decimals, [](const S& s) { return s.weapon_cost; }},
        {"Total Uses", "Economy", "", F::whole,
         [](const S& s) { return static_cast<double>(s.lowest_total_uses); }},
        {"Total Heal", "Healing", "", F::plain, [](const S& s) { return s.total_heal; }},
        {"Effective Heal", "Healing", "", F::plain, [](const S& s) { return s.effective_heal; }},
        {"Heal Reload", "Healing", " s", F::plain, [](const S& s) { return s.heal_reload; }},
        {"HPS", "Healing", "", F::plain, [](const S& s) { return s.hps; }},
        {"HPP", "Healing", "", F::plain, [](const S& s) { return s.hpp; }},
        {"Heal Total Uses", "Healing", "", F::whole,
         [](const S& s) { return static_cast<double>(s.heal_total_uses); }},
        {"Armor Defense", "Defense", "", F::plain, [](const S& s) { return s.armor_defense; }},
        {"Plate Defense", "Defense", "", F::plain, [](const S& s) { return s.plate_defense; }},
        {"Total Defense", "Defense", "", F::plain, [](const S& s) { return s.total_defense; }},
        {"Block Chance", "Defense", "%", F::one_decimal, [](const S& s) { return s.block_chance; }},
        {"Total Absorption", "Defense", " HP", F::plain, [](const S& s) { return s.total_absorption; }},
        {"Top Types", "Defense", "", F::text, nullptr},
        {"Hit Ability", "Skill", "/10.0", F::one_decimal, [](const S& s) { return s.hit_ability; }},
        {"Crit Ability", "Skill", "/10.0", F::one_decimal, [](const S& s) { return s.crit_ability; }},
    };
    return rows;
}

// Plain rows show zero as "0" with the suffix, while the other numeric formats show "-" for it.
// That is why plain is handled before the zero test. NaN and infinity give "-" in every format.
std::string format_stat_value(double value, StatFormat format, std::string_view suffix) {
    const std::string tail(suffix);
    if (!std::isfinite(value)) return "-";
    switch (format) {
        case StatFormat::plain:
            // A whole value is shown without decimals and any other with two. Comparing with 0
            // also catches negative zero, which would otherwise print with a minus sign.
            if (value == std::trunc(value)) return format_fixed(value == 0 ? 0.0 : value, 0) + tail;
            return format_fixed(value, 2) + tail;
        case StatFormat::text:
            return "-";
        default:
            break;
    }
    if (value == 0) return "-";
    switch (format) {
        case StatFormat::one_decimal:
            return format_fixed(value, 1) + tail;
        case StatFormat::four_decimals:
            return format_fixed(value, 4) + tail;
        case StatFormat::percent_one_decimal:
            // A fraction becomes a percentage here: 0.153 with the suffix "%" gives 15.3%.
            return format_fixed(value * 100, 1) + tail;
        case StatFormat::whole:
            // Cuts the fraction off instead of rounding it, so 1999.9 shows as 1999.
            return format_fixed(std::trunc(value), 0) + tail;
        default:
            return "-";
    }
}

std::string loadout_stat_text(const StatRow& row, const LoadoutStats* stats) {
    // No statistics at all gives "-" in each row, so a panel can be drawn before there is a
    // result.
    if (stats == nullptr) return "-";
    // Has to come before the number call below, because the text row's function is null and
    // calling it would fail.
    if (row.format == StatFormat::text)
        return stats->top_defense_types.empty() ? "-" : stats->top_defense_types;
    return format_stat_value(row.number(*stats), row.format, row.suffix);
}

// ---- gear sets ----

Json section_gear(const Json& built, std::string_view section) {
    // Gives the same keys whatever the input holds: absent names are null, absent counts 0, absent
    // lists empty, and keys not named here are dropped. The comparison in active_set_on_apply and
    // the overwriting in put_set_into_record both rely on this. A new gear field must be added
    // here, or it is neither saved in sets nor compared.
    const Json empty = Json::object();
    if (section == "Weapon") {
        const Json* found = at_path(built, {"Gear", "Weapon"});
        const Json& w = found != nullptr ? *found : empty;
        Json gear = Json::object();
        gear["Name"] = name_or_null(w, {"Name"});
        gear["Amplifier"] = named(name_or_null(w, {"Amplifier", "Name"}));
        gear["Absorber"] = named(name_or_null(w, {"Absorber", "Name"}));
        // A sight mounted on the scope is separate from the weapon's own Sight below, so both are
        // kept.
        gear["Scope"] = Json{{"Name", name_or_null(w, {"Scope", "Name"})},
                             {"Sight", named(name_or_null(w, {"Scope", "Sight", "Name"}))}};
        gear["Sight"] = named(name_or_null(w, {"Sight", "Name"}));
        gear["Matrix"] = named(name_or_null(w, {"Matrix", "Name"}));
        gear["Implant"] = named(name_or_null(w, {"Implant", "Name"}));
        gear["Enhancers"] = enhancers(w, {"Damage", "Accuracy", "Range", "Economy", "SkillMod"});
        return gear;
    }
    if (section == "Armor") {
        const Json* found = at_path(built, {"Gear", "Armor"});
        const Json& a = found != nullptr ? *found : empty;
        return Json{{"SetName", name_or_null(a, {"SetName"})},
                    {"PlateName", name_or_null(a, {"PlateName"})},
                    {"Enhancers", enhancers(a, {"Defense", "Durability"})}};
    }
    if (section == "Healing") {
        const Json* found = at_path(built, {"Gear", "Healing"});
        const Json& h = found != nullptr ? *found : empty;
        return Json{{"Name", name_or_null(h, {"Name"})},
                    {"Enhancers", enhancers(h, {"Heal", "Economy", "SkillMod"})}};
    }
    // Any section other than the three above gets the Accessories shape, whose parts lie directly
    // under Gear. Clothing is copied as stored, so the same clothes in another order count as
    // different gear.
    const Json* clothing = at_path(built, {"Gear", "Clothing"});
    const Json* consumables = at_path(built, {"Gear", "Consumables"});
    return Json{{"Clothing", clothing != nullptr && clothing->is_array() ? *clothing : Json::array()},
                {"Consumables", consumables_of(consumables != nullptr ? *consumables : Json())},
                {"Pet", Json{{"Name", name_or_null(built, {"Gear", "Pet", "Name"})},
                             {"Effect", name_or_null(built, {"Gear", "Pet", "Effect"})}}}};
}

Json section_markup(const Json& built, std::string_view section) {
    Json markup = Json::object();
    const Json* stored = at_path(built, {"Markup"});
    // The fallback null lives only for this statement, which is enough because markup_at returns a
    // value and not a pointer into it.
    for (std::string_view key : markup_keys(section))
        markup[std::string(key)] = markup_at(stored != nullptr ? *stored : Json(), key);
    return markup;
}

// Makes an entry the live gear of its section. The record must be an object or null. Unusable gear
// in the entry counts as empty, so it clears the section instead of failing.
void put_set_into_record(Json& record, std::string_view section, const Json& entry) {
    const Json empty = Json::object();
    const Json* found = at_path(entry, {"gear"});
    const Json& gear = found != nullptr && found->is_object() ? *found : empty;
    // The entry read through the same normaliser as a built record.
    Json as_record = Json::object();
    // An Accessories entry holds Clothing, Consumables and Pet at its top level, while the others
    // hold the content of one Gear key. Each is placed where section_gear looks for it.
    if (section == "Accessories")
        as_record["Gear"] = gear;
    else
        as_record["Gear"][std::string(section)] = gear;
    const Json normal = section_gear(as_record, section);
    // The normalised gear has every key, so a name missing from the entry overwrites the old one
    // with null and nothing of the previous set stays behind.
    if (!record["Gear"].is_object()) record["Gear"] = Json::object();
    if (section == "Accessories") {
        // Replaces the three accessory parts whole and leaves weapon, armor and healing under the
        // same Gear object alone.
        for (const auto& [key, value] : normal.items()) record["Gear"][key] = value;
    } else {
        Json& target = record["Gear"][std::string(section)];
        if (!target.is_object()) target = Json::object();
        // Merges by key, so fields of the target that section_gear doesn't produce survive the
        // change of set.
        for (const auto& [key, value] : normal.items()) target[key] = value;
    }
    const Json* stored = at_path(entry, {"markup"});
    if (!record["Markup"].is_object()) record["Markup"] = Json::object();
    for (std::string_view key : markup_keys(section))
        record["Markup"][std::string(key)] = markup_at(stored != nullptr ? *stored : Json(), key);
}

// The section must be Accessories or a key under Gear in the empty loadout: that object is const,
// and looking up a missing key in it is undefined behaviour.
Json empty_set_entry(std::string_view section, std::size_t n) {
    const Json empty = create_empty_loadout();
    Json entry = Json::object();
    entry["name"] = "Set " + std::to_string(n);
    entry["isDefault"] = false;
    if (section == "Accessories")
        entry["gear"] = Json{{"Clothing", Json::array()},
                             {"Consumables", Json::array()},
                             {"Pet", Json{{"Name", nullptr}, {"Effect", nullptr}}}};
    else
        entry["gear"] = empty["Gear"][std::string(section)];
    entry["markup"] = section_markup(empty, section);
    return entry;
}

// The index counts from 0 and the shown number from 1, so an unnamed entry at index 2 reads "Set
// 3". A star marks the default only for a real boolean true.
std::string set_entry_label(const Json& entry, std::size_t index) {
    std::string label = string_at(entry, {"name"});
    if (label.empty()) label = "Set " + std::to_string(index + 1);
    const Json* is_default = at_path(entry, {"isDefault"});
    if (is_default != nullptr && is_default->is_boolean() && is_default->get<bool>()) label += " ★";
    return label;
}

// Finds which stored set the live gear stands for. Example: sets A, B (default) and A again. A
// record showing A gives 0, the first equal; one showing B gives 1; one equal to none gives the
// default, 1. Without a default the fallback is 0, as it is for an empty list.
std::size_t active_set_on_apply(const Json& record, std::string_view section) {
    const Json* list = stored_sets(record, section);
    if (list == nullptr || list->empty()) return 0;
    std::optional<std::size_t> default_index;
    std::optional<std::size_t> first_equal;
    const nlohmann::json live_gear = unordered(section_gear(record, section));
    const nlohmann::json live_markup = unordered(section_markup(record, section));
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Json& entry = (*list)[i];
        const Json* flag = at_path(entry, {"isDefault"});
        const bool is_default = flag != nullptr && flag->is_boolean() && flag->get<bool>();
        if (is_default && !default_index) default_index = i;
        // The entry goes through the same path as a real apply, on an empty record, so old or
        // incomplete entries compare by what they would produce and not by how they are stored.
        Json as_record = Json::object();
        put_set_into_record(as_record, section, entry);
        const bool equal = unordered(section_gear(as_record, section)) == live_gear &&
                           unordered(section_markup(as_record, section)) == live_markup;
        if (equal && !first_equal) first_equal = i;
    }
    const std::size_t fallback = default_index.value_or(0);
    if (!first_equal) return fallback;
    // The default set wins whenever it holds what the record shows.
    Json as_record = Json::object();
    put_set_into_record(as_record, section, (*list)[fallback]);
    if (unordered(section_gear(as_record, section)) == live_gear &&
        unordered(section_markup(as_record, section)) == live_markup)
        return fallback;
    return *first_equal;
}

// Saves the built gear into the active entry and keeps the entry's name and default flag. Without
// a list, or with an index past its end, it does nothing and reports nothing.
void store_live_section(Json& record, const Json& built, std::string_view section, std::size_t active) {
    if (!record.is_object()) return;
    const auto sets = record.find("Sets");
    if (sets == record.end() || !sets->is_object()) return;
    const auto list = sets->find(std::string(section));
    if (list == sets->end() || !list->is_array() || active >= list->size()) return;
    Json& entry = (*list)[active];
    if (!entry.is_object()) entry = Json::object();
    entry["gear"] = section_gear(built, section);
    entry["markup"] = section_markup(built, section);
}

std::optional<std::size_t> add_set(Json& record, const Json& built, std::string_view section,
                                   std::size_t active) {
    if (!record.is_object()) return std::nullopt;
    Json& list = section_list(record, section);
    // Checked before anything is appended. A first call on an empty list adds two entries, the
    // live gear and its copy.
    if (list.size() >= MAX_SETS) return std::nullopt;
    // The live gear isn't stored anywhere yet, so it becomes "Set 1" and the default before the
    // copy is made. The result is then index 1, "Set 2".
    if (list.empty()) {
        Json first = Json::object();
        first["name"] = "Set 1";
        first["isDefault"] = true;
        first["gear"] = section_gear(built, section);
        first["markup"] = section_markup(built, section);
        list.push_back(std::move(first));
        active = 0;
    } else {
        // Must run before the copy below, so that the new set starts from the current gear and the
        // old one keeps it too. It changes only an entry inside the list, so the list reference
        // stays valid.
        store_live_section(record, built, section, active);
    }
    const std::size_t n = list.size() + 1;
    // An index past the end has nothing to copy, so the new set starts empty.
    Json copy = active < list.size() ? list[active] : empty_set_entry(section, n);
    if (!copy.is_object()) copy = Json::object();
    copy["name"] = "Set " + std::to_string(n);
    // The copied entry may be the default; clearing the flag keeps the copy from becoming a second
    // one.
    copy["isDefault"] = false;
    list.push_back(std::move(copy));
    return list.size() - 1;
}

// The last remaining set can't be deleted. Only the list changes: the caller still has to put the
// set at the returned index into the record.
std::optional<std::size_t> delete_set(Json& record, std::string_view section, std::size_t active) {
    if (!record.is_object()) return std::nullopt;
    const auto sets = record.find("Sets");
    if (sets == record.end() || !sets->is_object()) return std::nullopt;
    const auto list = sets->find(std::string(section));
    if (list == sets->end() || !list->is_array() || list->size() < 2 || active >= list->size())
        return std::nullopt;
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(active));
    // Moves to the set before the deleted one: deleting index 2 gives 2 - 1 = 1. Deleting index 0
    // gives 0, which is now the former second set.
    return active > 0 ? active - 1 : 0;
}

// ---- accessories ----

Json choose_ring(const Json& clothing, const Json& clothing_entities, std::string_view side,
                 std::string_view name) {
    // Drops the ring on this side and keeps the other side's ring and all other clothing. An empty
    // name adds nothing, so it takes the ring off.
    Json entries = Json::array();
    if (clothing.is_array())
        for (const Json& entry : clothing)
            if (!(is_ring_slot(string_at(entry, {"Slot"})) && string_at(entry, {"Side"}) == side))
                entries.push_back(entry);
    if (!name.empty()) {
        const Json* entity = entity_named(clothing_entities, name);
        // A name that the catalogue lacks, or has without a slot, is still worn, with the slot
        // "Ring".
        std::string slot = entity != nullptr ? string_at(*entity, {"Properties", "Slot"}) : std::string();
        if (slot.empty()) slot = "Ring";
        entries.push_back(Json{{"Name", std::string(name)}, {"Slot", slot}, {"Side", std::string(side)}});
    }
    return entries;
}

// Gives nothing for an unknown name or a ring, since rings need a side and go through choose_ring.
// Otherwise the result is a new list, and the one passed in is unchanged.
std::optional<Json> add_clothing(const Json& clothing, const Json& clothing_entities, std::string_view name) {
    const Json* entity = entity_named(clothing_entities, name);
    if (entity == nullptr) return std::nullopt;
    const Json* slot_value = at_path(*entity, {"Properties", "Slot"});
    const std::string slot = slot_value == nullptr || slot_value->is_null()
                                 ? std::string("Unknown")
                                 : string_at(*entity, {"Properties", "Slot"});
    if (is_ring_slot(slot)) return std::nullopt;
    Json entries = Json::array();
    if (clothing.is_array())
        for (const Json& entry : clothing) {
            const std::string entry_slot = string_at(entry, {"Slot"});
            // A known slot holds one item, so the new one takes its place. Items whose slot is
            // empty or "Unknown" replace nothing and add up.
            const bool replaced =
                !slot.empty() && slot != "Unknown" && entry_slot == slot && !is_ring_slot(entry_slot);
            if (!replaced) entries.push_back(entry);
        }
    entries.push_back(Json{{"Name", std::string(name)}, {"Slot", slot}});
    return entries;
}

std::string ring_on_side(const Json& clothing, std::string_view side) {
    if (!clothing.is_array()) return {};
    for (const Json& entry : clothing)
        if (is_ring_slot(string_at(entry, {"Slot"})) && string_at(entry, {"Side"}) == side)
            return string_at(entry, {"Name"});
    return {};
}

// Only the pet's name is trimmed before the lookup. An unknown pet or one without an effects array
// gives an empty list. Each view has a strength and an upkeep line, and an unlock line only when a
// level is stored.
std::vector<AbilityView> pet_abilities(const Json& pets, std::string_view pet) {
    std::vector<AbilityView> views;
    const Json* entity = entity_named(pets, strip(pet));
    if (entity == nullptr) return views;
    const Json* effects = at_path(*entity, {"Effects"});
    if (effects == nullptr || !effects->is_array()) return views;
    for (std::size_t i = 0; i < effects->size(); ++i) {
        const Json& ability = (*effects)[i];
        AbilityView view;
        view.name = string_at(ability, {"Name"});
        // Numbered by position in the effects array, so an unnamed third ability is "Effect 3".
        if (view.name.empty()) view.name = "Effect " + std::to_string(i + 1);
        view.key = pet_ability_key(ability);
        const std::string strength = pet_ability_strength(ability);
        view.lines.push_back(strength == "0"
                                 ? std::string("Strength: —")
                                 : "Strength: " + strength + string_at(ability, {"Properties", "Unit"}));
        const Json* upkeep = at_path(ability, {"Properties", "NutrioConsumptionPerHour"});
        view.lines.push_back(upkeep != nullptr && !upkeep->is_null() ? "Upkeep: " + json_text(*upkeep) + "/h"
                                                                     : std::string("Upkeep: N/A"));
        const Json* level = at_path(ability, {"Properties", "Unlock", "Level"});
        if (level != nullptr && !level->is_null()) view.lines.push_back("Unlock: Lv " + json_text(*level));
        views.push_back(std::move(view));
    }
    return views;
}

// Accepts the display name as well as the key, so a record that stores the name still shows its
// ability as chosen.
bool is_chosen_ability(const Json& chosen, const AbilityView& ability) {
    if (!chosen.is_string()) return false;
    const std::string text = chosen.get<std::string>();
    return text == ability.key || text == ability.name;
}

// Clicking the ability stored by key clears the choice to null. A choice stored by a name that
// differs from the key is first rewritten as the key, and the next click clears it.
Json click_ability(const Json& chosen, const AbilityView& ability) {
    if (chosen.is_string() && chosen.get<std::string>() == ability.key) return nullptr;
    return ability.key;
}

// ---- actions ----

Json make_clone(const Json& record, const std::string& new_id) {
    Json clone = record.is_object() ? record : Json::object();
    std::string name = string_at(clone, {"Name"});
    // The label is taken before the new id is set, so it describes the record being copied.
    if (name.empty()) name = get_loadout_label(clone);
    clone["Id"] = new_id;
    clone["Name"] = name + " (copy)";
    // A share code and public flag belong to the record that was shared; the copy starts without
    // them.
    clone.erase("share_code");
    clone.erase("public");
    return clone;
}

// Takes a whole link or a bare code: "tools/loadouts/AB12" and " AB12 " both give "AB12". The
// second strip removes spaces left after the slash.
std::string share_code_from_text(std::string_view text) {
    const std::string stripped = strip(text);
    const auto slash = stripped.rfind('/');
    return strip(slash == std::string::npos ? std::string_view(stripped)
                                            : std::string_view(stripped).substr(slash + 1));
}

// Accepts the record itself, or an answer with the record under "data", either as an object or as
// JSON text. Text that doesn't parse, or a result that isn't an object, gives nothing.
std::optional<Json> shared_record(const Json& answer, const std::string& new_id) {
    Json data = answer;
    if (answer.is_object()) {
        if (const auto it = answer.find("data"); it != answer.end()) {
            data = *it;
            if (data.is_string()) {
                try {
                    data = Json::parse(data.get<std::string>());
                } catch (const std::exception&) {
                    return std::nullopt;
                }
            }
        }
    }
    if (!data.is_object()) return std::nullopt;
    std::string name = string_at(data, {"Name"});
    // The outer "name" serves only when the record has no name of its own.
    if (name.empty()) name = string_at(answer, {"name"});
    if (name.empty()) name = "Imported Loadout";
    data["Id"] = new_id;
    data["Name"] = "Copy of " + name;
    return data;
}

// Keeps a usable id, unlike make_clone, and sets the new one only when there is none. A non-object
// comes back unchanged, so the caller has to check the type.
Json prepare_import(Json record, const std::string& new_id) {
    if (!record.is_object()) return record;
    if (!loadout_id_text(record.value("Id", Json(nullptr)))) record["Id"] = new_id;
    record.erase("share_code");
    record.erase("public");
    return record;
}

std::string export_file_name(std::string_view label) {
    std::string name;
    for (const char c : label) {
        // Where char is signed, bytes of UTF-8 letters are negative and would pass the test for
        // control characters below; as unsigned they are 0x80 or more and are kept.
        const auto byte = static_cast<unsigned char>(c);
        const bool refused =
            byte < 0x20 || byte == 0x7f || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        name.push_back(refused ? '_' : c);
    }
    // Spaces and dots are cut from both ends, since Windows doesn't keep them at the end of a
    // name: " a/b. " becomes "a_b.json". A label made only of them, or an empty one, gives the
    // fixed name.
    const auto first = name.find_first_not_of(" .");
    if (first == std::string::npos) return "loadout.json";
    const auto last = name.find_last_not_of(" .");
    return name.substr(first, last - first + 1) + ".json";
}

std::string share_link(std::string_view site_base, std::string_view code) {
    while (!site_base.empty() && site_base.back() == '/') site_base.remove_suffix(1);
    // The base has lost its trailing slashes by now, so the path's own slash is the only one at
    // the join. The code is encoded as one segment.
    return std::string(site_base) + "/tools/loadouts/" + api::encode_path_segment(code);
}

}  // namespace vardant::loadout
