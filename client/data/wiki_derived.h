#pragma once
// Statistics the reference data does not carry: damage, costs, uses, armour
// defence and absorption, mob maxima, skill levels, healing, blueprint cost,
// and the maturity rows of the mob table. Each takes one record and returns
// null for nothing, else an integer or a real of the documented kind: sums of
// integers stay integers, anything divided is real, maxima keep the kind of
// the value chosen. They are the wiki's cell getters too: pure, re-entrant,
// never failing on missing keys or unexpected kinds.
#include <array>
#include <string>
#include <string_view>

#include "client/core/json.h"

namespace vardant::data {

// The damage and defence types in the order every view lists them.
inline constexpr std::array<std::string_view, 9> DAMAGE_TYPES{
    "Impact", "Cut", "Stab", "Penetration", "Shrapnel", "Burn", "Cold", "Acid", "Electric"};

// 0.88 × 0.75 + 0.02 × 1.75 in doubles: one unit in the last place above 0.695.
inline constexpr double EFFECTIVE_DAMAGE_FACTOR = 0.6950000000000001;

Json weapon_total_damage(const Json& item);
Json weapon_effective_damage(const Json& item);
Json weapon_reload(const Json& item);
Json weapon_cost_per_use(const Json& item);
Json weapon_dps(const Json& item);
Json weapon_dpp(const Json& item);
Json weapon_total_uses(const Json& item);
Json armor_total_defense(const Json& item);
Json armor_total_absorption(const Json& item);
Json mob_level_max(const Json& mob);
Json mob_health_max(const Json& mob);
Json mob_smallest_hp_per_level(const Json& mob);
Json mob_damage_max(const Json& mob);
Json is_cat4_mob(const Json& mob);
Json get_min_level(const Json& item);
Json get_max_level(const Json& item);
Json medical_effective_healing(const Json& item);
Json medical_hps(const Json& item);
Json medical_hpp(const Json& item);
Json blueprint_cost(const Json& blueprint);
Json excavator_eff_per_ped(const Json& item);
// "(" + tag + ")" occurs in `name`, case-sensitive; a non-text is "".
bool name_contains_tag(const Json& name, std::string_view tag);

// One row per maturity with an Id, in mob and maturity order; mobs without a
// name or a list of maturities are skipped. Rows are new objects.
Json flatten_mobs_to_maturities(const Json& mobs);
// One maturity of `mob` as such a row: MaturityName ("Single Maturity" when
// blank), Level, HP, HpPerLevel, PrimaryDamage, Defense and the mob's values.
Json maturity_row(const Json& mob, const std::string& mob_name, const Json& maturity);

}  // namespace vardant::data
