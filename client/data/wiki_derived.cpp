/*
 * Works out the derived figures of the wiki tables from raw JSON records: damage, defence, uses,
 * cost, healing and levels. Small figures feed larger ones, so effective damage and reload give
 * damage per second, and the medical figures reuse the weapon reload and cost. JSON null stands
 * for a figure that cannot be worked out, and it passes up through the figures built on it. The
 * flattening step turns a list of mobs into one row per maturity for the second table of the Mobs
 * leaf. The functions share no mutable state and work from their arguments alone.
 */
#include "client/data/wiki_derived.h"
#include "client/core/unicode_text.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "client/data/wiki_record.h"

namespace vardant::data {

namespace {

// The nine types summed from a damage or defence map; null without a
// non-empty map.
Json sum_of_types(const Json& map) {
    // An absent or empty map leaves as null before the summing, so it stays distinct from a map
    // that has entries.
    if (!map.is_object() || map.empty()) return nullptr;
    NumberSum sum;
    for (std::string_view type : DAMAGE_TYPES) sum.add(deep_get(map, type));
    return sum.result();
}

Json real_or_null(std::optional<double> value) { return value ? Json(*value) : Json(); }

// (MaxTT − MinTT) ÷ (Decay ÷ 100): the uses a full item gives, unfloored.
std::optional<double> tt_range_uses(const Json& item) {
    const Json& economy = deep_get(item, "Properties", "Economy");
    const auto max_tt = number_value(deep_get(economy, "MaxTT"));
    const auto decay = number_value(deep_get(economy, "Decay"));
    // A missing MaxTT or Decay gives no result, and a zero Decay would divide by zero. A missing
    // MinTT merely counts as 0 below.
    if (!max_tt || !decay || *decay == 0.0) return std::nullopt;
    const double min_tt = number_value(deep_get(economy, "MinTT")).value_or(0.0);
    // MaxTT 10, MinTT 1 and Decay 5 give 9 / 0.05 = 180 uses.
    return (*max_tt - min_tt) / (*decay / 100.0);
}

// The result points at the list itself, not at a copy, so it must not outlive mob. An empty list
// counts as none, which spares callers that case.
const Json* maturities_of(const Json& mob) {
    if (!mob.is_object()) return nullptr;
    const Json& list = deep_get(mob, "Maturities");
    if (!list.is_array() || list.empty()) return nullptr;
    return &list;
}

// The first strictly largest numeric Properties.<key> over the maturities.
Json maturity_max(const Json& mob, std::string_view key) {
    const Json* list = maturities_of(mob);
    if (!list) return nullptr;
    // Points at the winning value instead of holding a double, so the result keeps its stored
    // number type: levels 5, 12 and 9 give the integer 12, not 12.0.
    const Json* best = nullptr;
    for (const Json& maturity : *list) {
        const Json& value = deep_get(maturity, "Properties", key);
        if (!value.is_number()) continue;
        if (!best || value.get<double>() > best->get<double>()) best = &value;
    }
    return best ? *best : Json();
}

// The larger of the two learning interval ends of Properties.Skill.
Json skill_level(const Json& item, std::string_view end) {
    const Json& skill = deep_get(item, "Properties", "Skill");
    if (!skill.is_object() || skill.empty()) return nullptr;
    const Json& hit = deep_get(skill, "Hit", end);
    const Json& dmg = deep_get(skill, "Dmg", end);
    const bool has_hit = hit.is_number();
    const bool has_dmg = dmg.is_number();
    // The larger end wins for the interval start too: Hit 3 and Dmg 7 give 7. On a tie Hit is
    // returned.
    if (has_hit && has_dmg) return dmg.get<double>() > hit.get<double>() ? dmg : hit;
    if (has_hit) return hit;
    if (has_dmg) return dmg;
    return nullptr;
}

// The last TotalDamage of an attack named "Primary", else the first of any.
Json primary_damage(const Json& attacks) {
    if (!attacks.is_array()) return nullptr;
    Json value;
    for (const Json& attack : attacks) {
        const Json& total = deep_get(attack, "TotalDamage");
        if (total.is_null()) continue;
        // A "Primary" attack overwrites whatever is held, while another attack only fills an empty
        // value. Totals of 10 (other), 40 (Primary) and 5 (other) go 10, 40, 40.
        if (deep_get(attack, "Name") == "Primary" || value.is_null()) value = total;
    }
    return value;
}

// Every numeric value of the defence map, not only the nine types.
Json maturity_defense(const Json& defense) {
    if (!defense.is_object() || defense.empty()) return nullptr;
    NumberSum sum;
    for (const auto& [key, value] : defense.items()) sum.add(value);
    // A sum of exactly 0 becomes null, a step that sum_of_types does not take.
    if (sum.as_double() == 0.0) return nullptr;
    return sum.result();
}

}  // namespace

Json weapon_total_damage(const Json& item) { return sum_of_types(deep_get(item, "Properties", "Damage")); }

Json weapon_effective_damage(const Json& item) {
    const auto total = number_value(weapon_total_damage(item));
    // Zero damage turns into null here, which also blanks the per-second and per-cost figures
    // built on this one.
    if (!total || *total == 0.0) return nullptr;
    return *total * EFFECTIVE_DAMAGE_FACTOR;
}

Json weapon_reload(const Json& item) {
    const auto upm = number_value(deep_get(item, "Properties", "UsesPerMinute"));
    if (!upm || *upm == 0.0) return nullptr;
    // Seconds between uses: 40 uses per minute give 1.5.
    return 60.0 / *upm;
}

Json weapon_cost_per_use(const Json& item) {
    const Json& economy = deep_get(item, "Properties", "Economy");
    const auto decay = number_value(deep_get(economy, "Decay"));
    if (!decay) return nullptr;
    const double ammo = number_value(deep_get(economy, "AmmoBurn")).value_or(0.0);
    // AmmoBurn is scaled down by 100 to match Decay: Decay 4 and AmmoBurn 250 give 4 + 2.5 = 6.5.
    // Without AmmoBurn the cost is the decay alone.
    return *decay + ammo / 100.0;
}

Json weapon_dps(const Json& item) {
    const auto damage = number_value(weapon_effective_damage(item));
    const auto reload = number_value(weapon_reload(item));
    if (!damage || !reload) return nullptr;
    // No zero test is needed, since 60 divided by a finite rate is not 0.
    return *damage / *reload;
}

Json weapon_dpp(const Json& item) {
    const auto damage = number_value(weapon_effective_damage(item));
    const auto cost = number_value(weapon_cost_per_use(item));
    // Cost can be 0 when Decay is 0 and no ammo is burnt, hence the extra test.
    if (!damage || !cost || *cost == 0.0) return nullptr;
    return *damage / *cost;
}

Json weapon_total_uses(const Json& item) {
    const auto uses = tt_range_uses(item);
    if (!uses) return nullptr;
    const double floored = std::floor(*uses);
    // An absurd record (a huge TT over a tiny decay) shows nothing rather
    // than an overflowed count.
    if (!std::isfinite(floored) || std::fabs(floored) > 9.0e15) return nullptr;
    // The range check has to stay ahead of this cast, because converting a NaN or a double outside
    // the int64_t range is undefined behaviour.
    return static_cast<int64_t>(floored);
}

Json armor_total_defense(const Json& item) { return sum_of_types(deep_get(item, "Properties", "Defense")); }

Json armor_total_absorption(const Json& item) {
    const auto defense = number_value(armor_total_defense(item));
    const auto uses = tt_range_uses(item);
    if (!defense || !uses) return nullptr;
    // Uses the unfloored count, so defence 20 over 180.5 uses gives 3610, not 3600.
    return *defense * *uses;
}

Json mob_level_max(const Json& mob) { return maturity_max(mob, "Level"); }

Json mob_health_max(const Json& mob) { return maturity_max(mob, "Health"); }

Json mob_smallest_hp_per_level(const Json& mob) {
    const Json* list = maturities_of(mob);
    if (!list) return nullptr;
    std::optional<double> best;
    for (const Json& maturity : *list) {
        const auto health = number_value(deep_get(maturity, "Properties", "Health"));
        const auto level = number_value(deep_get(maturity, "Properties", "Level"));
        // A level of 0 or below is skipped, as it would divide by zero or give a negative ratio
        // that wins as the smallest.
        if (!health || !level || !(*level > 0.0)) continue;
        const double ratio = *health / *level;
        // Health 100 at level 5 gives 20 and health 300 at level 20 gives 15, so 15 is kept.
        if (!best || ratio < *best) best = ratio;
    }
    return real_or_null(best);
}

Json mob_damage_max(const Json& mob) {
    const Json* list = maturities_of(mob);
    if (!list) return nullptr;
    Json best;
    for (const Json& maturity : *list) {
        const Json total = sum_of_types(deep_get(maturity, "Properties", "Damage"));
        // Totals of 0 are passed over, so a mob whose maturities deal no damage gives null rather
        // than 0.
        if (!total.is_number() || !(total.get<double>() > 0.0)) continue;
        if (best.is_null() || total.get<double>() > best.get<double>()) best = total;
    }
    return best;
}

Json is_cat4_mob(const Json& mob) {
    // Gives the number 1 or 0 rather than a boolean, and 0 rather than null when the type is
    // absent.
    return deep_get(mob, "Species", "Properties", "CodexType") == "MobLooter" ? 1 : 0;
}

Json get_min_level(const Json& item) { return skill_level(item, "LearningIntervalStart"); }

Json get_max_level(const Json& item) { return skill_level(item, "LearningIntervalEnd"); }

Json medical_effective_healing(const Json& item) {
    const auto max_heal = number_value(deep_get(item, "Properties", "MaxHeal"));
    const auto min_heal = number_value(deep_get(item, "Properties", "MinHeal"));
    if (!max_heal || !min_heal) return nullptr;
    // The plain midpoint: heals from 20 to 30 give 25. Both ends must be present.
    return (*max_heal + *min_heal) / 2.0;
}

Json medical_hps(const Json& item) {
    const auto healing = number_value(medical_effective_healing(item));
    // The weapon function fits here because it reads nothing but UsesPerMinute.
    const auto reload = number_value(weapon_reload(item));
    if (!healing || !reload) return nullptr;
    return *healing / *reload;
}

Json medical_hpp(const Json& item) {
    const auto healing = number_value(medical_effective_healing(item));
    const auto cost = number_value(weapon_cost_per_use(item));
    if (!healing || !cost || *cost == 0.0) return nullptr;
    return *healing / *cost;
}

Json blueprint_cost(const Json& blueprint) {
    const Json& materials = deep_get(blueprint, "Materials");
    if (!materials.is_array() || materials.empty()) return nullptr;
    double total = 0.0;
    for (const Json& material : materials) {
        // A material without a price or an amount adds 0 instead of voiding the total, so the cost
        // may cover only part of the list.
        const double tt =
            number_value(deep_get(material, "Item", "Properties", "Economy", "MaxTT")).value_or(0.0);
        const double amount = number_value(deep_get(material, "Amount")).value_or(0.0);
        total += tt * amount;
    }
    if (!(total > 0.0)) return nullptr;
    return total;
}

Json excavator_eff_per_ped(const Json& item) {
    const auto efficiency = number_value(deep_get(item, "Properties", "Efficiency"));
    const auto decay = number_value(deep_get(item, "Properties", "Economy", "Decay"));
    if (!efficiency || !decay || *decay == 0.0) return nullptr;
    // Efficiency 12 and Decay 4 give 12 / 0.04 = 300.
    return *efficiency / (*decay / 100.0);
}

bool name_contains_tag(const Json& name, std::string_view tag) {
    if (!name.is_string()) return false;
    // The brackets are part of the search, so tag "L" matches "Sword (L)" but not "Long Sword".
    // Case matters.
    const std::string needle = "(" + std::string(tag) + ")";
    return name.get_ref<const std::string&>().find(needle) != std::string::npos;
}

Json maturity_row(const Json& mob, const std::string& mob_name, const Json& maturity) {
    std::string maturity_name = std::string(trim_white_space(string_or_empty(deep_get(maturity, "Name"))));
    if (maturity_name.empty()) maturity_name = "Single Maturity";
    const Json& level = deep_get(maturity, "Properties", "Level");
    const Json& health = deep_get(maturity, "Properties", "Health");
    Json hp_per_level;
    const auto hp = number_value(health);
    const auto lvl = number_value(level);
    // Zero health leaves this null, whereas mob_smallest_hp_per_level accepts it as a ratio of 0.
    if (hp && *hp != 0.0 && lvl && *lvl > 0.0) hp_per_level = *hp / *lvl;
    Json type = deep_get(mob, "EntityType");
    if (type.is_null() || (type.is_string() && type.empty())) type = deep_get(mob, "Type");
    const std::string full_name = mob_name + " - " + maturity_name;

    Json row = Json::object();
    row["Id"] = deep_get(maturity, "Id");
    row["Name"] = full_name;
    row["DisplayName"] = full_name;
    row["MobName"] = mob_name;
    row["MaturityName"] = maturity_name;
    row["Level"] = level;
    row["HP"] = health;
    row["HpPerLevel"] = hp_per_level;
    row["PrimaryDamage"] = primary_damage(deep_get(maturity, "Attacks"));
    row["Defense"] = maturity_defense(deep_get(maturity, "Properties", "Defense"));
    // Only a JSON true counts; an absent or null flag becomes false.
    row["Boss"] = deep_get(maturity, "Properties", "Boss") == true;
    row["Type"] = type;
    row["Planet"] = deep_get(mob, "Planet", "Name");
    row["Sweatable"] = deep_get(mob, "Properties", "IsSweatable");
    row["APM"] = deep_get(mob, "Properties", "AttacksPerMinute");
    row["AttackRange"] = deep_get(mob, "Properties", "AttackRange");
    // LEAF_TOGGLE_MAP names this key as the parent_key of the Mobs leaf, so both must change
    // together. Name cannot serve, as it holds the mob and maturity names joined.
    row["_parent_mob_name"] = mob_name;
    return row;
}

Json flatten_mobs_to_maturities(const Json& mobs) {
    Json rows = Json::array();
    // Input that is not an array gives an empty array, not null.
    if (!mobs.is_array()) return rows;
    for (const Json& mob : mobs) {
        const std::string mob_name = string_or_empty(deep_get(mob, "Name"));
        const Json& maturities = deep_get(mob, "Maturities");
        if (mob_name.empty() || !maturities.is_array()) continue;
        for (const Json& maturity : maturities) {
            // Maturities without an Id get no row, just as mobs without a name are skipped above.
            if (deep_get(maturity, "Id").is_null()) continue;
            rows.push_back(maturity_row(mob, mob_name, maturity));
        }
    }
    return rows;
}

}  // namespace vardant::data
