// Session loadout snapshots and custom item markups of the hunt store.
#include <nlohmann/json.hpp>

#include "client/hunt/hunt_store.h"
#include "client/hunt/hunt_store_units.h"

namespace vardant::hunt {

using detail::first_row;
using detail::read_unit;
using detail::write_unit;

// Keeps two separate things: the loadout snapshots of a session and one markup per item name.
// Snapshots pile up, each insert adding a row whose id the caller needs for
// update_session_loadout, and are read back in time order or as the latest one. Markups have no
// history, because setting a name again overwrites its row. As elsewhere in the store, the
// Database& forms only wrap the DatabaseUnit& forms in a unit.
int64_t insert_session_loadout(DatabaseUnit& unit, std::string_view session_id, std::string_view timestamp,
                               std::string_view loadout_data, const OptText& weapon_name,
                               double cost_per_shot, double damage_min, double damage_max,
                               std::string_view source, double crit_damage) {
    unit.execute(
        "INSERT INTO session_loadouts (session_id, timestamp, loadout_data, weapon_name, cost_per_shot, "
        "damage_min, damage_max, source, crit_damage) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {session_id, timestamp, loadout_data, weapon_name, cost_per_shot, damage_min, damage_max, source,
         crit_damage});
    // Has to be read straight after the INSERT: another insert in the same unit would replace the
    // id it reports.
    return unit.last_insert_id();
}

int64_t insert_session_loadout(Database& db, std::string_view session_id, std::string_view timestamp,
                               std::string_view loadout_data, const OptText& weapon_name,
                               double cost_per_shot, double damage_min, double damage_max,
                               std::string_view source, double crit_damage) {
    // write_unit hands back what the lambda returns, so the id read inside the unit reaches the
    // caller.
    return write_unit(db, [&](DatabaseUnit& u) {
        return insert_session_loadout(u, session_id, timestamp, loadout_data, weapon_name, cost_per_shot,
                                      damage_min, damage_max, source, crit_damage);
    });
}

void update_session_loadout(DatabaseUnit& unit, int64_t snapshot_id, std::span<const ColumnValue> values) {
    // snapshot_id is the number insert_session_loadout returned, not a session id, so one snapshot
    // changes and the session's others stay as they are.
    unit.update_columns("session_loadouts", "id", snapshot_id, values);
}

void update_session_loadout(Database& db, int64_t snapshot_id, std::span<const ColumnValue> values) {
    write_unit(db, [&](DatabaseUnit& u) { update_session_loadout(u, snapshot_id, values); });
}

std::vector<Json> get_session_loadouts(DatabaseUnit& unit, std::string_view session_id) {
    // The id settles equal timestamps, so snapshots taken at the same time keep a fixed order.
    return unit.select_rows("session_loadouts", "WHERE session_id = ? ORDER BY timestamp, id", {session_id});
}

std::vector<Json> get_session_loadouts(Database& db, std::string_view session_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_session_loadouts(u, session_id); });
}

std::optional<Json> get_latest_session_loadout(DatabaseUnit& unit, std::string_view session_id) {
    // This is the exact reverse of the order in get_session_loadouts, so the row found is the last
    // one of that list. With ids 4 and 7 at the same timestamp, 7 is returned. Change both orders
    // together. A session without snapshots gives nullopt.
    return first_row(unit.select_rows(
        "session_loadouts", "WHERE session_id = ? ORDER BY timestamp DESC, id DESC LIMIT 1", {session_id}));
}

std::optional<Json> get_latest_session_loadout(Database& db, std::string_view session_id) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_latest_session_loadout(u, session_id); });
}

std::optional<Json> get_custom_markup(DatabaseUnit& unit, std::string_view item_name) {
    // No LIMIT is needed: set_custom_markup relies on item_name being unique, so at most one row
    // matches. A name without a markup gives nullopt.
    return first_row(unit.select_rows("custom_item_markups", "WHERE item_name = ?", {item_name}));
}

std::optional<Json> get_custom_markup(Database& db, std::string_view item_name) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_custom_markup(u, item_name); });
}

void set_custom_markup(DatabaseUnit& unit, std::string_view item_name, double markup_value,
                       std::string_view markup_type, std::string_view updated_at) {
    // One statement covers both cases. If the name exists, the insert turns into an update, and
    // `excluded` stands for the row that was to be inserted. A stored value of 110 set to 125
    // becomes 125, not a sum, with the type and time replaced as well. ON CONFLICT(item_name)
    // needs a unique index on that column.
    unit.execute(
        "INSERT INTO custom_item_markups (item_name, markup_value, markup_type, updated_at) VALUES (?, ?, ?, "
        "?) "
        "ON CONFLICT(item_name) DO UPDATE SET markup_value = excluded.markup_value, "
        "markup_type = excluded.markup_type, updated_at = excluded.updated_at",
        {item_name, markup_value, markup_type, updated_at});
}

void set_custom_markup(Database& db, std::string_view item_name, double markup_value,
                       std::string_view markup_type, std::string_view updated_at) {
    write_unit(
        db, [&](DatabaseUnit& u) { set_custom_markup(u, item_name, markup_value, markup_type, updated_at); });
}

void remove_custom_markup(DatabaseUnit& unit, std::string_view item_name) {
    // Deleting a name that has no markup matches no row and is not an error in SQL.
    unit.execute("DELETE FROM custom_item_markups WHERE item_name = ?", {item_name});
}

void remove_custom_markup(Database& db, std::string_view item_name) {
    write_unit(db, [&](DatabaseUnit& u) { remove_custom_markup(u, item_name); });
}

std::vector<Json> get_all_custom_markups(DatabaseUnit& unit) {
    return unit.select_rows("custom_item_markups", "ORDER BY item_name");
}

std::vector<Json> get_all_custom_markups(Database& db) {
    return read_unit(db, [&](DatabaseUnit& u) { return get_all_custom_markups(u); });
}

}  // namespace vardant::hunt
