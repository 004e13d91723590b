#pragma once
// The figures an evaluation of a loadout yields. A default LoadoutStats (every
// number 0, crit_damage 1.0, empty collections and text) stands for "no
// result". cost, decay and weapon_cost are PEC.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::loadout {

struct LoadoutStats {
    double total_damage = 0;
    Json offensive_totals = Json::object();
    Json active_effects = Json::array();
    double effective_damage = 0;
    double damage_interval_min = 0;
    double damage_interval_max = 0;
    double hit_ability = 0;
    double crit_ability = 0;
    double crit_chance = 0;
    double crit_damage = 1.0;
    double range = 0;
    double reload = 0;
    double dps = 0;
    double dpp = 0;
    double decay = 0;
    double ammo_burn = 0;
    double cost = 0;
    double efficiency = 0;
    double weapon_cost = 0;
    int64_t lowest_total_uses = 0;
    double armor_defense = 0;
    double plate_defense = 0;
    double total_defense = 0;
    std::string top_defense_types;
    double total_absorption = 0;
    double block_chance = 0;
    double total_heal = 0;
    double effective_heal = 0;
    double hps = 0;
    double hpp = 0;
    double heal_reload = 0;
    int64_t heal_total_uses = 0;

    bool operator==(const LoadoutStats&) const = default;
};

// Every field under its own (snake_case) name, in field order.
Json loadout_stats_to_json(const LoadoutStats& stats);

// The scripts' evaluateLoadout result mapped onto the record. Only a JSON
// number fills a number field; anything else counts as missing. A result
// that is not a map, or an empty one, gives nothing.
std::optional<LoadoutStats> loadout_stats_from_result(const Json& result);

}  // namespace vardant::loadout
