// Encounters of the hunt store, with their tool, shot and loot rows.
#include <nlohmann/json.hpp>

#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_store_units.h"

namespace vardant::hunt {

using detail::read_unit;
using detail::write_unit;

// Writes and reads encounters and the tool, shot and loot rows that hang on them by encounter_id.
// Each operation keeps its SQL in the DatabaseUnit& form; the Database& form beside it opens a
// unit through write_unit or read_unit and calls that one. An encounter row has to exist before
// rows that refer to it are added, and its hunt_id can be filled in or changed later. The shot
// rows and the per-tool totals are written by separate functions, and neither updates the other.
void insert_mob_encounter(DatabaseUnit& unit, std::string_view encounter_id, std::string_view session_id,
                          std::string_view mob_name, std::string_view mob_name_source,
                          std::string_view start_time, const OptText& hunt_id) {
    unit.execute(
        "INSERT INTO mob_encounters (id, session_id, mob_name, mob_name_source, start_time, hunt_id) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {encounter_id, session_id, mob_name, mob_name_source, start_time, hunt_id});
}

void insert_mob_encounter(Database& db, std::string_view encounter_id, std::string_view session_id,
                          std::string_view mob_name, std::string_view mob_name_source,
                          std::string_view start_time, const OptText& hunt_id) {
    // The lambda's argument is a DatabaseUnit&, so the call inside picks the other overload and
    // does not recurse. The lambda captures by reference, which holds because the unit runs before
    // this function returns.
    write_unit(db, [&](DatabaseUnit& u) {
        insert_mob_encounter(u, encounter_id, session_id, mob_name, mob_name_source, start_time, hunt_id);
    });
}

void update_mob_encounter(DatabaseUnit& unit, std::string_view encounter_id,
                          std::span<const ColumnValue> values) {
    // Table and key column are fixed here, so a caller chooses only which columns change. The key
    // is the text id given to insert_mob_encounter.
    unit.update_columns("mob_encounters", "id", encounter_id, values);
}

void update_mob_encounter(Database& db, std::string_view encounter_id, std::span<const ColumnValue> values) {
    write_unit(db, [&](DatabaseUnit& u) { update_mob_encounter(u, encounter_id, values); });
}

void update_encounter_hunt(DatabaseUnit& unit, std::string_view encounter_id, const OptText& hunt_id) {
    // A hunt_id without a value is stored as null and takes the encounter out of its hunt. The
    // encounter keeps its session_id, so get_session_encounters still returns it while
    // get_hunt_encounters no longer does.
    unit.execute("UPDATE mob_encounters SET hunt_id = ? WHERE id = ?", {hunt_id, encounter_id});
}

void update_encounter_hunt(Database& db, std::string_view encounter_id, const OptText& hunt_id) {
    write_unit(db, [&](DatabaseUnit& u) { update_encounter_hunt(u, encounter_id, hunt_id); });
}

std::vector<Json> get_hunt_encounters(DatabaseUnit& unit, std::string_view hunt_id) {
    // Start times are compared as text, which gives time order as long as they share one ISO
    // format. rowid settles equal times, so the order stays the same from call to call. Encounters
    // with a null hunt_id match no value here.
    return unit.select_rows("mob_encounters", "WHERE hunt_id = ? ORDER BY start_time, rowid", {hunt_id});
}

std::vector<Json> get_hunt_encounters(Database& db, std::string_view hunt_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_hunt_encounters(u, hunt_id); });
}

std::vector<Json> get_session_encounters(DatabaseUnit& unit, std::string_view session_id) {
    // Filters on the encounter's own session_id and not through hunts, so encounters outside any
    // hunt are included.
    return unit.select_rows("mob_encounters", "WHERE session_id = ? ORDER BY start_time, rowid",
                            {session_id});
}

std::vector<Json> get_session_encounters(Database& db, std::string_view session_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_session_encounters(u, session_id); });
}

void upsert_encounter_tool_stat(DatabaseUnit& unit, std::string_view encounter_id, std::string_view tool_name,
                                int64_t shots_delta, double damage_delta, int64_t crits_delta) {
    // Looks for the row of this encounter and tool first, then adds to it or creates it. Starting
    // from 10 shots, 50.0 damage and 2 crits, deltas of 1, 12.5 and 0 leave 11, 62.5 and 2. Lookup
    // and write belong in the same unit, since the write relies on what the lookup found.
    const auto row =
        unit.query_one("SELECT id FROM encounter_tool_stats WHERE encounter_id = ? AND tool_name = ?",
                       {encounter_id, tool_name});
    if (row) {
        // The sums are made in SQL from the stored values, so the lookup needs to fetch only the
        // id. A negative delta lowers the total.
        unit.execute(
            "UPDATE encounter_tool_stats SET shots_fired = shots_fired + ?, damage_dealt = damage_dealt + ?, "
            "critical_hits = critical_hits + ? WHERE id = ?",
            {shots_delta, damage_delta, crits_delta, (*row)["id"].get<int64_t>()});
    } else {
        // For a tool's first entry the deltas become the starting totals. A call with all deltas
        // left at 0 still creates a row of zeros.
        unit.execute(
            "INSERT INTO encounter_tool_stats (encounter_id, tool_name, shots_fired, damage_dealt, "
            "critical_hits) "
            "VALUES (?, ?, ?, ?, ?)",
            {encounter_id, tool_name, shots_delta, damage_delta, crits_delta});
    }
}

void upsert_encounter_tool_stat(Database& db, std::string_view encounter_id, std::string_view tool_name,
                                int64_t shots_delta, double damage_delta, int64_t crits_delta) {
    write_unit(db, [&](DatabaseUnit& u) {
        upsert_encounter_tool_stat(u, encounter_id, tool_name, shots_delta, damage_delta, crits_delta);
    });
}

std::vector<Json> get_encounter_tool_stats(DatabaseUnit& unit, std::string_view encounter_id) {
    // Tools with equal damage come in id order, which keeps the list from changing between reads.
    return unit.select_rows("encounter_tool_stats", "WHERE encounter_id = ? ORDER BY damage_dealt DESC, id",
                            {encounter_id});
}

std::vector<Json> get_encounter_tool_stats(Database& db, std::string_view encounter_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_encounter_tool_stats(u, encounter_id); });
}

void insert_combat_event_detail(DatabaseUnit& unit, std::string_view event_id, std::string_view encounter_id,
                                std::string_view timestamp, std::string_view event_type, double amount,
                                const OptText& tool_name, const OptText& tool_source, double confidence) {
    // The tool columns may stay null when the tool is not known yet; update_combat_event_tool can
    // set them afterwards. This adds nothing to encounter_tool_stats, so a caller that wants the
    // totals to follow also calls upsert_encounter_tool_stat.
    unit.execute(
        "INSERT INTO combat_event_details (id, encounter_id, timestamp, event_type, amount, tool_name, "
        "tool_source, inferred_confidence) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {event_id, encounter_id, timestamp, event_type, amount, tool_name, tool_source, confidence});
}

void insert_combat_event_detail(Database& db, std::string_view event_id, std::string_view encounter_id,
                                std::string_view timestamp, std::string_view event_type, double amount,
                                const OptText& tool_name, const OptText& tool_source, double confidence) {
    write_unit(db, [&](DatabaseUnit& u) {
        insert_combat_event_detail(u, event_id, encounter_id, timestamp, event_type, amount, tool_name,
                                   tool_source, confidence);
    });
}

void update_combat_event_tool(DatabaseUnit& unit, std::string_view event_id, std::string_view tool_name,
                              std::string_view tool_source, double confidence) {
    // Name, source and confidence are replaced together, so they describe the same attribution.
    // Totals already counted in encounter_tool_stats stay with the old tool; moving them takes
    // separate upserts, for example -1 shot on the old tool and 1 on the new.
    unit.execute(
        "UPDATE combat_event_details SET tool_name = ?, tool_source = ?, inferred_confidence = ? WHERE id = "
        "?",
        {tool_name, tool_source, confidence, event_id});
}

void update_combat_event_tool(Database& db, std::string_view event_id, std::string_view tool_name,
                              std::string_view tool_source, double confidence) {
    write_unit(db, [&](DatabaseUnit& u) {
        update_combat_event_tool(u, event_id, tool_name, tool_source, confidence);
    });
}

std::vector<Json> get_encounter_combat_events(DatabaseUnit& unit, std::string_view encounter_id) {
    // Events that share a timestamp are ordered by rowid, since the text id says nothing about
    // sequence.
    return unit.select_rows("combat_event_details", "WHERE encounter_id = ? ORDER BY timestamp, rowid",
                            {encounter_id});
}

std::vector<Json> get_encounter_combat_events(Database& db, std::string_view encounter_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_encounter_combat_events(u, encounter_id); });
}

void insert_encounter_loot_items(DatabaseUnit& unit, std::string_view encounter_id,
                                 const std::vector<EncounterLootItem>& items) {
    // Every call appends: passing the same list twice stores the lines twice, and two lines with
    // the same item name stay two rows. An empty list runs no statement.
    for (const EncounterLootItem& item : items) {
        unit.execute(
            "INSERT INTO encounter_loot_items (encounter_id, item_name, quantity, value_ped, is_blacklisted, "
            "is_refining_output, is_in_loot_table) VALUES (?, ?, ?, ?, ?, ?, ?)",
            {encounter_id, item.item_name, item.quantity, item.value_ped, item.is_blacklisted,
             item.is_refining_output, item.is_in_loot_table});
    }
}

void insert_encounter_loot_items(Database& db, std::string_view encounter_id,
                                 const std::vector<EncounterLootItem>& items) {
    // The whole list is one unit, so it is committed once and not line by line.
    write_unit(db, [&](DatabaseUnit& u) { insert_encounter_loot_items(u, encounter_id, items); });
}

std::vector<Json> get_encounter_loot_items(DatabaseUnit& unit, std::string_view encounter_id) {
    // Lines worth 0.5, 2.0 and 0.5 come back as 2.0 and then the two 0.5 lines in id order.
    return unit.select_rows("encounter_loot_items", "WHERE encounter_id = ? ORDER BY value_ped DESC, id",
                            {encounter_id});
}

std::vector<Json> get_encounter_loot_items(Database& db, std::string_view encounter_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_encounter_loot_items(u, encounter_id); });
}

}  // namespace vardant::hunt
