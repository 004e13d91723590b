#pragma once
// The hunt tables' operations: sessions, hunts, encounters with their tool,
// shot and loot rows, session loadout snapshots and custom item markups.
//
// Every operation comes in two forms. The Database& form runs as one unit of
// its own: a write commits once after its last statement (the batch mode
// defers it), a read never commits. The DatabaseUnit& form runs inside a unit
// the caller holds, so that several operations commit together (or not at
// all). An operation is all-or-nothing either way: a failing statement takes
// back its earlier writes and raises DatabaseError; nothing is logged here.
//
// Times are the ISO texts of hunt_time_text, stored as given; flags are 0/1.
// Reads return rows with every column of their table, as JSON objects.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/database/database.h"
#include "client/core/database/database_unit.h"
#include "client/core/json.h"
#include "client/hunt/hunt_records.h"

namespace vardant::hunt {

using OptText = std::optional<std::string>;
using IdList = std::vector<std::string>;

// --- Sessions ---------------------------------------------------------------

void insert_hunt_session(DatabaseUnit& unit, std::string_view session_id, std::string_view start_time,
                         const OptText& loadout_id = std::nullopt, const OptText& primary_mob = std::nullopt);
void insert_hunt_session(Database& db, std::string_view session_id, std::string_view start_time,
                         const OptText& loadout_id = std::nullopt, const OptText& primary_mob = std::nullopt);
// Notes not given become null, also when some were stored.
void end_hunt_session(DatabaseUnit& unit, std::string_view session_id, std::string_view end_time,
                      const OptText& notes = std::nullopt);
void end_hunt_session(Database& db, std::string_view session_id, std::string_view end_time,
                      const OptText& notes = std::nullopt);
std::optional<Json> get_hunt_session(DatabaseUnit& unit, std::string_view session_id);
std::optional<Json> get_hunt_session(Database& db, std::string_view session_id);
// The latest-starting session without an end.
std::optional<Json> get_incomplete_session(DatabaseUnit& unit);
std::optional<Json> get_incomplete_session(Database& db);
// Latest first.
std::vector<Json> get_recent_sessions(DatabaseUnit& unit, int limit = 20);
std::vector<Json> get_recent_sessions(Database& db, int limit = 20);
// The session and every row that belongs to it, children before parents.
void delete_hunt_session(DatabaseUnit& unit, std::string_view session_id);
void delete_hunt_session(Database& db, std::string_view session_id);

// --- Hunts ------------------------------------------------------------------

void insert_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view session_id,
                 std::string_view start_time, const OptText& primary_mob = std::nullopt,
                 const OptText& location_label = std::nullopt);
void insert_hunt(Database& db, std::string_view hunt_id, std::string_view session_id,
                 std::string_view start_time, const OptText& primary_mob = std::nullopt,
                 const OptText& location_label = std::nullopt);
void end_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view end_time, double total_cost = 0);
void end_hunt(Database& db, std::string_view hunt_id, std::string_view end_time, double total_cost = 0);
// Earliest first.
std::vector<Json> get_session_hunts(DatabaseUnit& unit, std::string_view session_id);
std::vector<Json> get_session_hunts(Database& db, std::string_view session_id);
// Moves each source's encounters to the target and deletes the source, in
// the given order. The target's own row stays as it is; an unknown target
// fails on the reference and changes nothing.
void merge_hunts(DatabaseUnit& unit, std::string_view target_hunt_id, const IdList& source_hunt_ids);
void merge_hunts(Database& db, std::string_view target_hunt_id, const IdList& source_hunt_ids);
// A new hunt in the session of `hunt_id` (none when that hunt is unknown),
// then the listed encounters move to it, whatever hunt they were in.
void split_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view new_hunt_id,
                std::string_view new_hunt_start_time, const IdList& encounter_ids,
                const OptText& primary_mob = std::nullopt);
void split_hunt(Database& db, std::string_view hunt_id, std::string_view new_hunt_id,
                std::string_view new_hunt_start_time, const IdList& encounter_ids,
                const OptText& primary_mob = std::nullopt);

// --- Encounters -------------------------------------------------------------

void insert_mob_encounter(DatabaseUnit& unit, std::string_view encounter_id, std::string_view session_id,
                          std::string_view mob_name, std::string_view mob_name_source,
                          std::string_view start_time, const OptText& hunt_id = std::nullopt);
void insert_mob_encounter(Database& db, std::string_view encounter_id, std::string_view session_id,
                          std::string_view mob_name, std::string_view mob_name_source,
                          std::string_view start_time, const OptText& hunt_id = std::nullopt);
// One UPDATE of the named columns; only column names of mob_encounters are
// accepted (anything else raises before a statement runs). No pairs: nothing.
void update_mob_encounter(DatabaseUnit& unit, std::string_view encounter_id,
                          std::span<const ColumnValue> values);
void update_mob_encounter(Database& db, std::string_view encounter_id, std::span<const ColumnValue> values);
void update_encounter_hunt(DatabaseUnit& unit, std::string_view encounter_id, const OptText& hunt_id);
void update_encounter_hunt(Database& db, std::string_view encounter_id, const OptText& hunt_id);
// Earliest start first.
std::vector<Json> get_hunt_encounters(DatabaseUnit& unit, std::string_view hunt_id);
std::vector<Json> get_hunt_encounters(Database& db, std::string_view hunt_id);
std::vector<Json> get_session_encounters(DatabaseUnit& unit, std::string_view session_id);
std::vector<Json> get_session_encounters(Database& db, std::string_view session_id);

// Adds the deltas to the encounter's row of that tool, creating it.
void upsert_encounter_tool_stat(DatabaseUnit& unit, std::string_view encounter_id, std::string_view tool_name,
                                int64_t shots_delta = 0, double damage_delta = 0, int64_t crits_delta = 0);
void upsert_encounter_tool_stat(Database& db, std::string_view encounter_id, std::string_view tool_name,
                                int64_t shots_delta = 0, double damage_delta = 0, int64_t crits_delta = 0);
// Highest damage first.
std::vector<Json> get_encounter_tool_stats(DatabaseUnit& unit, std::string_view encounter_id);
std::vector<Json> get_encounter_tool_stats(Database& db, std::string_view encounter_id);

// `confidence` goes into inferred_confidence.
void insert_combat_event_detail(DatabaseUnit& unit, std::string_view event_id, std::string_view encounter_id,
                                std::string_view timestamp, std::string_view event_type, double amount = 0,
                                const OptText& tool_name = std::nullopt,
                                const OptText& tool_source = std::nullopt, double confidence = 0);
void insert_combat_event_detail(Database& db, std::string_view event_id, std::string_view encounter_id,
                                std::string_view timestamp, std::string_view event_type, double amount = 0,
                                const OptText& tool_name = std::nullopt,
                                const OptText& tool_source = std::nullopt, double confidence = 0);
void update_combat_event_tool(DatabaseUnit& unit, std::string_view event_id, std::string_view tool_name,
                              std::string_view tool_source, double confidence);
void update_combat_event_tool(Database& db, std::string_view event_id, std::string_view tool_name,
                              std::string_view tool_source, double confidence);
// Earliest first.
std::vector<Json> get_encounter_combat_events(DatabaseUnit& unit, std::string_view encounter_id);
std::vector<Json> get_encounter_combat_events(Database& db, std::string_view encounter_id);

// One row per line, in list order.
void insert_encounter_loot_items(DatabaseUnit& unit, std::string_view encounter_id,
                                 const std::vector<EncounterLootItem>& items);
void insert_encounter_loot_items(Database& db, std::string_view encounter_id,
                                 const std::vector<EncounterLootItem>& items);
// Highest value first.
std::vector<Json> get_encounter_loot_items(DatabaseUnit& unit, std::string_view encounter_id);
std::vector<Json> get_encounter_loot_items(Database& db, std::string_view encounter_id);

// --- Session loadouts -------------------------------------------------------

// `loadout_data` is JSON text. Returns the new row's id.
int64_t insert_session_loadout(DatabaseUnit& unit, std::string_view session_id, std::string_view timestamp,
                               std::string_view loadout_data, const OptText& weapon_name = std::nullopt,
                               double cost_per_shot = 0, double damage_min = 0, double damage_max = 0,
                               std::string_view source = "snapshot", double crit_damage = 1.0);
int64_t insert_session_loadout(Database& db, std::string_view session_id, std::string_view timestamp,
                               std::string_view loadout_data, const OptText& weapon_name = std::nullopt,
                               double cost_per_shot = 0, double damage_min = 0, double damage_max = 0,
                               std::string_view source = "snapshot", double crit_damage = 1.0);
// Only column names of session_loadouts are accepted. No pairs: nothing.
void update_session_loadout(DatabaseUnit& unit, int64_t snapshot_id, std::span<const ColumnValue> values);
void update_session_loadout(Database& db, int64_t snapshot_id, std::span<const ColumnValue> values);
// Earliest first.
std::vector<Json> get_session_loadouts(DatabaseUnit& unit, std::string_view session_id);
std::vector<Json> get_session_loadouts(Database& db, std::string_view session_id);
std::optional<Json> get_latest_session_loadout(DatabaseUnit& unit, std::string_view session_id);
std::optional<Json> get_latest_session_loadout(Database& db, std::string_view session_id);

// --- Custom markups ---------------------------------------------------------

// Exactly this name, letter case included.
std::optional<Json> get_custom_markup(DatabaseUnit& unit, std::string_view item_name);
std::optional<Json> get_custom_markup(Database& db, std::string_view item_name);
void set_custom_markup(DatabaseUnit& unit, std::string_view item_name, double markup_value,
                       std::string_view markup_type, std::string_view updated_at);
void set_custom_markup(Database& db, std::string_view item_name, double markup_value,
                       std::string_view markup_type, std::string_view updated_at);
void remove_custom_markup(DatabaseUnit& unit, std::string_view item_name);
void remove_custom_markup(Database& db, std::string_view item_name);
// By item name.
std::vector<Json> get_all_custom_markups(DatabaseUnit& unit);
std::vector<Json> get_all_custom_markups(Database& db);

}  // namespace vardant::hunt
