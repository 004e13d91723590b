#pragma once
// The wiki's information records (locations, missions and their chains,
// professions) read into the texts and flat rows their views show. Rows are
// objects keyed by the column headers; a row that opens an entity carries
// its name under "_ref" and its type under "_type". Pure and safe on any
// thread; no function fails on a missing or mistyped field.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

namespace vardant::data {

// "1 day, 2 hours" from {days, hours, minutes, seconds}; "-" for anything
// that is not a non-empty map or whose units are all absent or 0.
std::string format_cooldown(const Json& cooldown);

enum class LocationGroup { other, teleporter, estate, settlement, area, wave_event };
LocationGroup location_group(std::string_view type);

// A facility entry: its `Name`, the entry itself when it is text, else the
// entry's compact JSON text.
std::string facility_name(const Json& facility);

// Items, then skills, then unlocks: {Reward, Amount, Type}; Amount is "-"
// when absent or 0.
Json mission_reward_rows(const Json& mission);
// Prerequisites, then dependents: {Mission, Relation}, each opening a Mission.
Json mission_dependency_rows(const Json& mission);

// {Prerequisite, Unlocks} per edge of a chain's graph, named by node ("#" +
// id for an id no node has); empty unless the graph has nodes and edges.
// Nodes and edges without their ids are skipped.
Json chain_edge_rows(const Json& graph);

// {<entity>, <level_header>} per unlock ({<entity>.Name or Name, Level}),
// each opening that entity: a profession's skills, a skill's professions.
Json unlock_rows(const Json& unlocks, const std::string& entity, const std::string& level_header);

struct ProfessionShares {
    Json rows = Json::array();  // {Skill, Weight, %}, each opening a Skill
    Json total_weight = 0;      // integer while every weight is
};
// "%" is weight / total × 100 with one decimal and "%", empty when 0.
ProfessionShares profession_shares(const Json& profession);

}  // namespace vardant::data
