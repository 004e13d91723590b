/*
 * Translates between the calculator's result and LoadoutStats, and writes LoadoutStats out as
 * JSON. Reading goes through a table that ties a script key to a struct member, so one loop fills
 * the plain double fields, while whole numbers, the crit factor, the text, the interval and the
 * collections are handled one by one. number_at decides what counts as a number for all of them,
 * and whatever is missing or of the wrong kind leaves a default behind. The two directions use
 * different key names, so the output of one is not input for the other.
 */
#include "client/loadout/loadout_stats.h"

#include <cmath>
#include <limits>

namespace vardant::loadout {
namespace {

// Field name, script key and member of each number field, in field order
// (the two collections, the text and the interval are mapped apart).
struct NumberField {
    const char* name;
    const char* script_key;
    // A pointer to member, so the loop can assign through it. It fits double members only, which
    // is why the int64_t use counts go through whole_number.
    double LoadoutStats::*member;
};

// Only a JSON number counts; NaN and the infinities (which JSON cannot hold
// but a parser may pass on) count as missing too.
std::optional<double> number_at(const Json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Cuts toward zero, so 12.9 gives 12 and -1.5 gives -1. A missing value and one outside the
// int64_t range both give 0.
int64_t whole_number(const Json& map, const char* key) {
    const auto value = number_at(map, key);
    if (!value) return 0;
    const double cut = std::trunc(*value);
    // 2^63 itself does not fit; everything below it does.
    if (cut >= 9223372036854775808.0 || cut < -9223372036854775808.0) return 0;
    // Converting a double that does not fit is undefined behaviour, so the range check has to come
    // before this cast.
    return static_cast<int64_t>(cut);
}

}  // namespace

// The keys are the struct's own names, not the script's: the figure read from "ammo", for example,
// is written as "ammo_burn".
Json loadout_stats_to_json(const LoadoutStats& s) {
    Json json = Json::object();
    json["total_damage"] = s.total_damage;
    json["offensive_totals"] = s.offensive_totals;
    json["active_effects"] = s.active_effects;
    json["effective_damage"] = s.effective_damage;
    json["damage_interval_min"] = s.damage_interval_min;
    json["damage_interval_max"] = s.damage_interval_max;
    json["hit_ability"] = s.hit_ability;
    json["crit_ability"] = s.crit_ability;
    json["crit_chance"] = s.crit_chance;
    json["crit_damage"] = s.crit_damage;
    json["range"] = s.range;
    json["reload"] = s.reload;
    json["dps"] = s.dps;
    json["dpp"] = s.dpp;
    json["decay"] = s.decay;
    json["ammo_burn"] = s.ammo_burn;
    json["cost"] = s.cost;
    json["efficiency"] = s.efficiency;
    json["weapon_cost"] = s.weapon_cost;
    json["lowest_total_uses"] = s.lowest_total_uses;
    json["armor_defense"] = s.armor_defense;
    json["plate_defense"] = s.plate_defense;
    json["total_defense"] = s.total_defense;
    json["top_defense_types"] = s.top_defense_types;
    json["total_absorption"] = s.total_absorption;
    json["block_chance"] = s.block_chance;
    json["total_heal"] = s.total_heal;
    json["effective_heal"] = s.effective_heal;
    json["hps"] = s.hps;
    json["hpp"] = s.hpp;
    json["heal_reload"] = s.heal_reload;
    json["heal_total_uses"] = s.heal_total_uses;
    return json;
}

std::optional<LoadoutStats> loadout_stats_from_result(const Json& result) {
    // Only a result that is no object or has no keys at all means "no evaluation". A non-empty one
    // without "stats" still yields a LoadoutStats, with its figures at their defaults.
    if (!result.is_object() || result.empty()) return std::nullopt;
    static const NumberField fields[] = {
        {"total_damage", "totalDamage", &LoadoutStats::total_damage},
        {"effective_damage", "effectiveDamage", &LoadoutStats::effective_damage},
        {"hit_ability", "hitAbility", &LoadoutStats::hit_ability},
        {"crit_ability", "critAbility", &LoadoutStats::crit_ability},
        {"crit_chance", "critChance", &LoadoutStats::crit_chance},
        {"range", "range", &LoadoutStats::range},
        {"reload", "reload", &LoadoutStats::reload},
        {"dps", "dps", &LoadoutStats::dps},
        {"dpp", "dpp", &LoadoutStats::dpp},
        {"decay", "decay", &LoadoutStats::decay},
        {"ammo_burn", "ammo", &LoadoutStats::ammo_burn},
        {"cost", "cost", &LoadoutStats::cost},
        {"efficiency", "efficiency", &LoadoutStats::efficiency},
        {"weapon_cost", "weaponCost", &LoadoutStats::weapon_cost},
        {"armor_defense", "armorDefense", &LoadoutStats::armor_defense},
        {"plate_defense", "plateDefense", &LoadoutStats::plate_defense},
        {"total_defense", "totalDefense", &LoadoutStats::total_defense},
        {"total_absorption", "totalAbsorption", &LoadoutStats::total_absorption},
        {"block_chance", "blockChance", &LoadoutStats::block_chance},
        {"total_heal", "totalHeal", &LoadoutStats::total_heal},
        {"effective_heal", "effectiveHeal", &LoadoutStats::effective_heal},
        {"hps", "hps", &LoadoutStats::hps},
        {"hpp", "hpp", &LoadoutStats::hpp},
        {"heal_reload", "healReload", &LoadoutStats::heal_reload},
    };
    LoadoutStats stats;
    // Stands in when "stats" is missing or not an object, so the lookups below need no case of
    // their own. Being static, it outlives the reference bound to it, and both branches of the
    // choice are lvalues, so nothing is copied.
    static const Json no_stats = Json::object();
    const Json* found = find_member(result, "stats");
    const Json& source = found && found->is_object() ? *found : no_stats;
    // A number sent as text, such as "5", is not converted and gives 0.
    for (const auto& field : fields) stats.*field.member = number_at(source, field.script_key).value_or(0);
    // A factor of 0 would wipe out every hit: missing and 0 both mean plain damage.
    const double crit_damage = number_at(source, "critDamage").value_or(0);
    stats.crit_damage = crit_damage == 0 ? 1.0 : crit_damage;
    stats.lowest_total_uses = whole_number(source, "lowestTotalUses");
    stats.heal_total_uses = whole_number(source, "healTotalUses");
    if (const Json* types = find_member(source, "topDefenseTypesShort"); types && types->is_string())
        stats.top_defense_types = types->get<std::string>();
    // Each end is read on its own: an interval holding only "max" leaves the minimum at 0.
    if (const Json* interval = find_member(source, "damageInterval"); interval && interval->is_object()) {
        stats.damage_interval_min = number_at(*interval, "min").value_or(0);
        stats.damage_interval_max = number_at(*interval, "max").value_or(0);
    }
    // Anything but a filled object is ignored, so offensive_totals stays an object whatever the
    // result held.
    if (const Json* totals = find_member(result, "offensiveTotals");
        totals && totals->is_object() && !totals->empty())
        stats.offensive_totals = *totals;
    // The list sits one level down, under "all". A value there that is not an array is ignored, so
    // active_effects stays an array.
    if (const Json* effects = find_member(result, "effects"); effects && effects->is_object()) {
        if (const Json* all = find_member(*effects, "all"); all && all->is_array() && !all->empty())
            stats.active_effects = *all;
    }
    return stats;
}

}  // namespace vardant::loadout
