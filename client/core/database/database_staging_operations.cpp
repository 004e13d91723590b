// Upload staging of globals and trade messages.
#include "client/core/clock.h"
#include "client/core/database/database.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vardant {
namespace {

// The 0/1 columns become the booleans of the upload item.
std::vector<Json> as_global_items(std::vector<Json> rows) {
    for (Json& row : rows) {
        // The comparison yields a JSON boolean that replaces the number in place: 1 becomes true,
        // 0 becomes false.
        row["hof"] = row["hof"] == 1;
        row["ath"] = row["ath"] == 1;
    }
    return rows;
}

// The key values of an upload item as bound parameters: `reals` names the
// keys stored as REAL (an item may carry them as JSON integers). An absent
// key binds null and so matches no row.
std::vector<SqlParam> key_values(const Json& item, std::initializer_list<const char*> keys,
                                 std::initializer_list<const char*> reals = {}) {
    // Parameters are bound by position, so `keys` must follow the order of the placeholders in the
    // statement.
    std::vector<SqlParam> params;
    for (const char* key : keys) {
        const auto found = item.find(key);
        if (found == item.end()) {
            params.emplace_back();
        } else if (found->is_number() && std::find(reals.begin(), reals.end(), key) != reals.end()) {
            params.emplace_back(found->get<double>());
        } else {
            // A text is bound as a view into the item, so the item must stay alive and unchanged
            // until the statement has run. An array or object becomes null and, like an absent
            // key, matches nothing.
            params.push_back(SqlParam::from_json(*found));
        }
    }
    return params;
}

// One delete per item, all in the caller's unit; the counts summed.
int64_t delete_each(DatabaseUnit& unit, SqlText sql, const std::vector<Json>& items,
                    std::initializer_list<const char*> keys, std::initializer_list<const char*> reals = {}) {
    int64_t deleted = 0;
    for (const Json& item : items) {
        unit.execute(sql, key_values(item, keys, reals));
        // Read after each statement, since the next one overwrites the count. If an item is listed
        // twice and one row matches, the first pass adds 1, the second 0, and the total is 1. An
        // empty list runs no statement and gives 0.
        deleted += unit.changes();
    }
    return deleted;
}

}  // namespace

// The flags are stored as 0 or 1 and a missing location as NULL, both through the SqlParam
// constructors. The texts are bound as views, which hold because the arguments outlive the
// statement.
void Database::insert_global(std::string_view timestamp, std::string_view global_type,
                             std::string_view player_name, std::string_view target_name, double value,
                             std::string_view value_unit, std::optional<std::string> location, bool is_hof,
                             bool is_ath) {
    run_single_chat_write([&](DatabaseUnit& unit) {
        // ON CONFLICT, not OR IGNORE: only the duplicate rule may skip a row,
        // a NOT NULL or CHECK failure still raises.
        unit.execute(
            "INSERT INTO globals (timestamp, global_type, player_name, target_name, value, value_unit, "
            "location, "
            "is_hof, is_ath) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING",
            {timestamp, global_type, player_name, target_name, value, value_unit, location, is_hof, is_ath});
    });
}

void Database::insert_trade_message(std::string_view timestamp, std::string_view channel,
                                    std::string_view username, std::string_view message) {
    run_single_chat_write([&](DatabaseUnit& unit) {
        // The conflict clause works as in insert_global: a repeated message is skipped without an
        // error, while other constraint failures raise.
        unit.execute(
            "INSERT INTO trade_messages (timestamp, channel, username, message) VALUES (?, ?, ?, ?) "
            "ON CONFLICT DO NOTHING",
            {timestamp, channel, username, message});
    });
}

std::vector<Json> Database::get_all_globals() {
    // The aliases rename the columns to the keys that delete_ingested_globals looks up, so a row
    // returned here can be passed back to delete it. Changing an alias means changing that key
    // list as well.
    return as_global_items(run(CommitRule::none, [&](DatabaseUnit& unit) {
        return unit.query(
            "SELECT timestamp, global_type AS type, player_name AS player, target_name AS target, value, "
            "value_unit AS unit, location, is_hof AS hof, is_ath AS ath FROM globals ORDER BY id");
    }));
}

std::vector<Json> Database::get_all_trades() {
    return run(CommitRule::none, [&](DatabaseUnit& unit) {
        // The column names serve unchanged as the keys that delete_ingested_trades expects.
        // Ordering by id keeps the result order stable.
        return unit.query("SELECT timestamp, channel, username, message FROM trade_messages ORDER BY id");
    });
}

std::vector<Json> Database::get_recent_globals(int minutes) {
    const LocalDateTime now = clock().local_now();
    // For 5 minutes this moves the local time back by 300 seconds and keeps the microseconds. The
    // cast comes before the multiplication so that a large number of minutes cannot overflow an
    // int.
    const std::string cutoff =
        LocalDateTime{now.time.plus_seconds(-int64_t(minutes) * 60), now.microseconds}.to_iso_string();
    return as_global_items(run(CommitRule::none, [&](DatabaseUnit& unit) {
        // The cutoff is compared as text, so the window is right only for stored timestamps in the
        // same local ISO form, where text order is time order. A row exactly at the cutoff is left
        // out, and id settles the order of equal timestamps.
        return unit.query(
            "SELECT timestamp, global_type AS type, player_name AS player, target_name AS target, value, "
            "value_unit AS unit, location, is_hof AS hof, is_ath AS ath FROM globals WHERE timestamp > ? "
            "ORDER BY timestamp, id",
            {cutoff});
    }));
}

// Rows are matched by their contents because the rows handed out carry no id. The key list follows
// the placeholders, with the item's names rather than the column names: "type" feeds global_type
// and "player" feeds player_name. The result counts deleted rows, not items.
int64_t Database::delete_ingested_globals(const std::vector<Json>& items) {
    return run(CommitRule::always, [&](DatabaseUnit& unit) {
        return delete_each(unit,
                           "DELETE FROM globals WHERE timestamp = ? AND global_type = ? AND player_name = ? "
                           "AND target_name = ? AND value = ?",
                           items, {"timestamp", "type", "player", "target", "value"}, {"value"});
    });
}

int64_t Database::delete_ingested_trades(const std::vector<Json>& items) {
    // The whole list runs in one unit, so its deletions share one transaction rather than one per
    // item.
    return run(CommitRule::always, [&](DatabaseUnit& unit) {
        return delete_each(unit,
                           "DELETE FROM trade_messages WHERE timestamp = ? AND channel = ? AND username = ? "
                           "AND message = ?",
                           items, {"timestamp", "channel", "username", "message"});
    });
}

}  // namespace vardant
