#pragma once
// The records of hunt tracking: a session, its hunts, their mob encounters and
// what belongs to them. Plain values; totals are computed when asked, never
// stored. Money is PED, damage and healing the game's hit points.
//
// An encounter is shared between its session's list and its hunt's list (the
// same record in both), so a change made after it closed (a global, a merge)
// shows in both. The tracker owns the live records and changes them under its
// lock; the statistics and the payloads only read.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/json.h"
#include "client/hunt/hunt_time.h"

namespace vardant::hunt {

// The figures of one tool within one encounter.
struct EncounterToolStats {
    std::string tool_name;  // "Unknown" when no tool was known at the shot
    int64_t shots_fired = 0;
    double damage_dealt = 0;
    int64_t critical_hits = 0;
};

// One shot that dealt damage, kept for tool inference and late tool news.
struct CombatEventDetail {
    std::string id;
    std::string encounter_id;
    HuntTime timestamp{};
    std::string event_type;  // "damage_dealt" or "critical_hit"
    double amount = 0;
    std::optional<std::string> tool_name;
    std::optional<std::string> tool_source;  // "ocr" or "inferred"
    double inferred_confidence = 0;
};

// One line of a loot group, classified by the loot filter.
struct EncounterLootItem {
    std::string item_name;
    int64_t quantity = 0;
    double value_ped = 0;  // TT value of the whole line
    bool is_blacklisted = false;
    bool is_refining_output = false;
    bool is_in_loot_table = true;

    // Lines that count as the encounter's loot: neither blacklisted nor refined.
    bool counts() const { return !is_blacklisted && !is_refining_output; }
};

// The damage profile of one weapon.
struct WeaponSignature {
    std::string weapon_name;
    double damage_min = 0;
    double damage_max = 0;
    double total_damage = 0;
    double cost_per_shot = 0;
    double crit_damage = 1.0;
};

// A loadout snapshot within a session. The manager that takes it stamps the
// time from its clock.
struct SessionLoadoutEntry {
    std::optional<int64_t> id;
    std::string session_id;
    HuntTime timestamp{};
    Json loadout_data = Json::object();
    std::optional<std::string> weapon_name;
    double cost_per_shot = 0;
    double damage_min = 0;
    double damage_max = 0;
    double crit_damage = 1.0;
    std::string source = "snapshot";  // or "external_update", "auto_detected"
};

// One fight with one mob.
struct MobEncounter {
    std::string id;
    std::string session_id;
    std::string mob_name;         // "Unknown" while it has no name
    std::string mob_name_source;  // "user", "interpolated", "death_message", or a target report's
    HuntTime start_time{};
    std::optional<HuntTime> end_time;
    std::optional<std::string> hunt_id;
    double damage_dealt = 0;
    double damage_taken = 0;
    double heals_received = 0;
    int64_t shots_fired = 0;
    int64_t critical_hits = 0;
    int64_t player_avoids = 0;  // mob attacks the player evaded, dodged or jammed
    int64_t target_avoids = 0;  // player attacks the mob evaded, dodged or jammed
    int64_t mob_misses = 0;
    int64_t deflects = 0;
    int64_t blocks = 0;
    double loot_total_ped = 0;  // raw: every line of every group, blacklisted and refined included
    std::vector<EncounterLootItem> loot_items;
    double cost = 0;
    bool is_global = false;
    bool is_hof = false;
    double confidence = 1.0;
    std::vector<EncounterToolStats> tool_stats;  // one per tool, in order of first shot
    std::string outcome = "kill";  // "kill", "timeout", "death", "force_closed", "abandoned", "merged"
    int64_t death_count = 0;
    std::optional<std::string> killed_by_mob;
    bool is_open_ended = false;  // ended without a kill; waits to be merged or abandoned
    std::optional<std::string> merged_into;
    std::vector<std::string> merged_from;

    // The raw total when no lines were kept (older rows), else the lines that count.
    double effective_loot_ped() const;
    // The tool's entry, added at the end when missing.
    EncounterToolStats& tool_entry(std::string_view tool_name);
};

using EncounterList = std::vector<std::shared_ptr<MobEncounter>>;

// Totals over a list of encounters, shared by hunts and sessions.
int64_t kill_count(const EncounterList& encounters);  // outcome "kill"
int64_t death_count(const EncounterList& encounters);
double total_damage_dealt(const EncounterList& encounters);
double total_damage_taken(const EncounterList& encounters);
double total_loot(const EncounterList& encounters);  // effective loot
double total_cost(const EncounterList& encounters);
// The lines that count, in encounter order and line order.
std::vector<EncounterLootItem> all_loot_items(const EncounterList& encounters);

// The encounters of one session against one dominant mob.
struct Hunt {
    std::string id;
    std::string session_id;
    HuntTime start_time{};
    std::optional<HuntTime> end_time;
    std::optional<std::string> primary_mob;
    std::optional<std::string> location_label;
    EncounterList encounters;  // in joining order

    int64_t kill_count() const { return hunt::kill_count(encounters); }
    int64_t death_count() const { return hunt::death_count(encounters); }
    double total_damage_dealt() const { return hunt::total_damage_dealt(encounters); }
    double total_damage_taken() const { return hunt::total_damage_taken(encounters); }
    double total_loot() const { return hunt::total_loot(encounters); }
    double total_cost() const { return hunt::total_cost(encounters); }
    // Loot / cost x 100; none without a positive cost.
    std::optional<double> return_pct() const;
    int64_t global_count() const;
    int64_t hof_count() const;
    std::vector<EncounterLootItem> all_loot_items() const { return hunt::all_loot_items(encounters); }
};

// One hunting session.
struct HuntSession {
    std::string id;
    HuntTime start_time{};
    std::optional<HuntTime> end_time;
    std::optional<std::string> loadout_id;
    std::optional<std::string> primary_mob;
    std::optional<std::string> notes;
    EncounterList encounters;  // closed ones, in closing order (a restore lists stored ones by start)
    std::vector<std::shared_ptr<Hunt>> hunts;  // in start order
    std::vector<std::string> expected_tools;
    std::vector<SessionLoadoutEntry> loadout_entries;
    std::optional<HuntTime> last_event_time;

    int64_t kill_count() const { return hunt::kill_count(encounters); }
    int64_t death_count() const { return hunt::death_count(encounters); }
    double total_damage_dealt() const { return hunt::total_damage_dealt(encounters); }
    double total_damage_taken() const { return hunt::total_damage_taken(encounters); }
    double total_loot() const { return hunt::total_loot(encounters); }
    double total_cost() const { return hunt::total_cost(encounters); }
    std::vector<EncounterLootItem> all_loot_items() const { return hunt::all_loot_items(encounters); }
};

}  // namespace vardant::hunt
