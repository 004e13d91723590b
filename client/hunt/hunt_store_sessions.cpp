// Sessions and hunts of the hunt store.
#include <nlohmann/json.hpp>

#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_store_units.h"

namespace vardant::hunt {

using detail::first_row;
using detail::read_unit;
using detail::write_unit;

// Runs the life of sessions and the hunts inside them: a row is inserted with its start, gets its
// end by a later update, and can be read at any point between. A session without an end_time
// counts as incomplete, and that null is the only mark of it. Regrouping works through the hunt_id
// of mob_encounters, so merging and splitting move encounters between hunts without copying them.
// Statement order matters wherever rows refer to each other: parents are inserted first and
// deleted last.
void insert_hunt_session(DatabaseUnit& unit, std::string_view session_id, std::string_view start_time,
                         const OptText& loadout_id, const OptText& primary_mob) {
    unit.execute("INSERT INTO hunt_sessions (id, start_time, loadout_id, primary_mob) VALUES (?, ?, ?, ?)",
                 {session_id, start_time, loadout_id, primary_mob});
}

void insert_hunt_session(Database& db, std::string_view session_id, std::string_view start_time,
                         const OptText& loadout_id, const OptText& primary_mob) {
    write_unit(db, [&](DatabaseUnit& u) {
        insert_hunt_session(u, session_id, start_time, loadout_id, primary_mob);
    });
}

void end_hunt_session(DatabaseUnit& unit, std::string_view session_id, std::string_view end_time,
                      const OptText& notes) {
    // Both columns are written on every call, so ending a session a second time replaces the
    // earlier end time and notes.
    unit.execute("UPDATE hunt_sessions SET end_time = ?, notes = ? WHERE id = ?",
                 {end_time, notes, session_id});
}

void end_hunt_session(Database& db, std::string_view session_id, std::string_view end_time,
                      const OptText& notes) {
    write_unit(db, [&](DatabaseUnit& u) { end_hunt_session(u, session_id, end_time, notes); });
}

std::optional<Json> get_hunt_session(DatabaseUnit& unit, std::string_view session_id) {
    return first_row(unit.select_rows("hunt_sessions", "WHERE id = ?", {session_id}));
}

std::optional<Json> get_hunt_session(Database& db, std::string_view session_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_hunt_session(u, session_id); });
}

std::optional<Json> get_incomplete_session(DatabaseUnit& unit) {
    // Several sessions may lack an end; only the one that started last is returned, and rowid
    // decides between equal starts. Once end_hunt_session has stamped it, the next call finds the
    // one before it. With none open the result is nullopt.
    return first_row(unit.select_rows("hunt_sessions",
                                      "WHERE end_time IS NULL ORDER BY start_time DESC, rowid DESC LIMIT 1"));
}

std::optional<Json> get_incomplete_session(Database& db) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_incomplete_session(u); });
}

std::vector<Json> get_recent_sessions(DatabaseUnit& unit, int limit) {
    // A limit of 0 gives an empty list; SQLite takes a negative limit as no limit.
    return unit.select_rows("hunt_sessions", "ORDER BY start_time DESC, rowid DESC LIMIT ?", {limit});
}

std::vector<Json> get_recent_sessions(Database& db, int limit) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_recent_sessions(u, limit); });
}

void delete_hunt_session(DatabaseUnit& unit, std::string_view session_id) {
    // Loot, shot and tool rows are found by their encounter_id, through the session's encounters.
    // These three deletes must therefore run while the mob_encounters rows still exist; afterwards
    // the subquery would find no ids and the detail rows would be left behind.
    unit.execute(
        "DELETE FROM encounter_loot_items WHERE encounter_id IN (SELECT id FROM mob_encounters WHERE "
        "session_id = ?)",
        {session_id});
    unit.execute(
        "DELETE FROM combat_event_details WHERE encounter_id IN (SELECT id FROM mob_encounters WHERE "
        "session_id = ?)",
        {session_id});
    unit.execute(
        "DELETE FROM encounter_tool_stats WHERE encounter_id IN (SELECT id FROM mob_encounters WHERE "
        "session_id = ?)",
        {session_id});
    unit.execute("DELETE FROM session_loadouts WHERE session_id = ?", {session_id});
    // Encounters go before hunts because their hunt_id refers to a hunt.
    unit.execute("DELETE FROM mob_encounters WHERE session_id = ?", {session_id});
    unit.execute("DELETE FROM hunts WHERE session_id = ?", {session_id});
    // The session row goes last, after the loadouts, encounters and hunts that carry its id.
    unit.execute("DELETE FROM hunt_sessions WHERE id = ?", {session_id});
}

void delete_hunt_session(Database& db, std::string_view session_id) {
    // All the deletes share one unit, so a session is never left half removed by a failure
    // partway.
    write_unit(db, [&](DatabaseUnit& u) { delete_hunt_session(u, session_id); });
}

void insert_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view session_id,
                 std::string_view start_time, const OptText& primary_mob, const OptText& location_label) {
    // The end time and total cost are not given here; end_hunt writes them.
    unit.execute(
        "INSERT INTO hunts (id, session_id, start_time, primary_mob, location_label) VALUES (?, ?, ?, ?, ?)",
        {hunt_id, session_id, start_time, primary_mob, location_label});
}

void insert_hunt(Database& db, std::string_view hunt_id, std::string_view session_id,
                 std::string_view start_time, const OptText& primary_mob, const OptText& location_label) {
    write_unit(db, [&](DatabaseUnit& u) {
        insert_hunt(u, hunt_id, session_id, start_time, primary_mob, location_label);
    });
}

void end_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view end_time, double total_cost) {
    // total_cost overwrites the stored value and is not added to it. Leaving the argument out
    // writes 0, also over a cost stored earlier.
    unit.execute("UPDATE hunts SET end_time = ?, total_cost = ? WHERE id = ?",
                 {end_time, total_cost, hunt_id});
}

void end_hunt(Database& db, std::string_view hunt_id, std::string_view end_time, double total_cost) {
    write_unit(db, [&](DatabaseUnit& u) { end_hunt(u, hunt_id, end_time, total_cost); });
}

std::vector<Json> get_session_hunts(DatabaseUnit& unit, std::string_view session_id) {
    return unit.select_rows("hunts", "WHERE session_id = ? ORDER BY start_time, rowid", {session_id});
}

std::vector<Json> get_session_hunts(Database& db, std::string_view session_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_session_hunts(u, session_id); });
}

void merge_hunts(DatabaseUnit& unit, std::string_view target_hunt_id, const IdList& source_hunt_ids) {
    for (const std::string& source : source_hunt_ids) {
        // The encounters move before their hunt is deleted, so none refers to a missing row. With
        // target A and sources B and C, B's encounters go to A and B is deleted, then the same
        // happens for C. A source's total_cost disappears with its row and is not added to the
        // target.
        unit.execute("UPDATE mob_encounters SET hunt_id = ? WHERE hunt_id = ?", {target_hunt_id, source});
        unit.execute("DELETE FROM hunts WHERE id = ?", {source});
    }
}

void merge_hunts(Database& db, std::string_view target_hunt_id, const IdList& source_hunt_ids) {
    write_unit(db, [&](DatabaseUnit& u) { merge_hunts(u, target_hunt_id, source_hunt_ids); });
}

void split_hunt(DatabaseUnit& unit, std::string_view hunt_id, std::string_view new_hunt_id,
                std::string_view new_hunt_start_time, const IdList& encounter_ids,
                const OptText& primary_mob) {
    // INSERT ... SELECT copies the session_id from the old hunt, so the caller need not know it.
    // Only the session is taken over: start time and primary mob come from the arguments. An
    // unknown hunt_id selects no row, and the statement then inserts nothing without failing.
    unit.execute(
        "INSERT INTO hunts (id, session_id, start_time, primary_mob) "
        "SELECT ?, session_id, ?, ? FROM hunts WHERE id = ?",
        {new_hunt_id, new_hunt_start_time, primary_mob, hunt_id});
    for (const std::string& encounter_id : encounter_ids) {
        // Runs after the insert because the new hunt must exist before encounters can refer to it.
        // Splitting e2 and e3 off a hunt with e1, e2 and e3 leaves e1 behind. The old hunt's row
        // is not changed, even when no encounter remains in it.
        unit.execute("UPDATE mob_encounters SET hunt_id = ? WHERE id = ?", {new_hunt_id, encounter_id});
    }
}

void split_hunt(Database& db, std::string_view hunt_id, std::string_view new_hunt_id,
                std::string_view new_hunt_start_time, const IdList& encounter_ids,
                const OptText& primary_mob) {
    // The new hunt and the moves commit together, so a failed move also takes back the new hunt.
    write_unit(db, [&](DatabaseUnit& u) {
        split_hunt(u, hunt_id, new_hunt_id, new_hunt_start_time, encounter_ids, primary_mob);
    });
}

}  // namespace vardant::hunt
