// Queues that outlive the process: the uploader's pending items and the
// inventory imports made while signed out.
#include "client/core/clock.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"

#include <nlohmann/json.hpp>

namespace vardant {
namespace {

// A stored JSON text; one that no longer decodes is reported and read as `fallback`.
Json decode_stored(const Json& text, std::string_view table, Json fallback) {
    // A value that is not text, such as NULL, gives the fallback without a warning.
    if (!text.is_string()) return fallback;
    // The final false turns parse exceptions off; bad text comes back as a discarded value, tested
    // next.
    Json value = Json::parse(text.get_ref<const std::string&>(), nullptr, false);
    if (value.is_discarded()) {
        log::get_logger("Database").warning("Undecodable JSON in {} skipped", table);
        return fallback;
    }
    return value;
}

}  // namespace

// Replaces the stored queue of this type rather than adding to it, so callers pass the full list.
// An empty list leaves the type with no rows, as clear_pending_ingestion does.
void Database::save_pending_ingestion(std::string_view event_type, const std::vector<Json>& items) {
    // Encoded before the lock is taken; the writer never throws on odd text.
    std::vector<std::string> encoded;
    encoded.reserve(items.size());
    for (const Json& item : items) encoded.push_back(write_json(item));
    run(CommitRule::always, [&](DatabaseUnit& unit) {
        unit.execute("DELETE FROM pending_ingestion WHERE type = ?", {event_type});
        for (const std::string& data : encoded) {
            unit.execute("INSERT INTO pending_ingestion (type, data) VALUES (?, ?)", {event_type, data});
        }
    });
}

std::vector<Json> Database::load_pending_ingestion(std::string_view event_type) {
    std::vector<Json> rows = run(CommitRule::none, [&](DatabaseUnit& unit) {
        // Ids rise with each insert, so this order is the order in which the items were saved.
        return unit.query("SELECT data FROM pending_ingestion WHERE type = ? ORDER BY id", {event_type});
    });
    std::vector<Json> items;
    items.reserve(rows.size());
    for (const Json& row : rows) {
        // Null serves as the mark for skipping. Of three rows holding an object, broken text and a
        // JSON null, only the object is returned.
        Json item = decode_stored(row["data"], "pending_ingestion", Json());
        if (!item.is_null()) items.push_back(std::move(item));
    }
    return items;
}

void Database::clear_pending_ingestion(std::string_view event_type) {
    run(CommitRule::always, [&](DatabaseUnit& unit) {
        unit.execute("DELETE FROM pending_ingestion WHERE type = ?", {event_type});
    });
}

// Returns the new row's id, the key mark_pending_inventory_synced expects.
int64_t Database::save_pending_inventory_import(const Json& items, const Json& unresolved,
                                                int64_t raw_count) {
    const std::string items_text = write_json(items);
    const std::string unresolved_text = write_json(unresolved);
    const std::string imported_at = clock().local_now().to_iso_string();
    return run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO pending_inventory_import (items, unresolved, raw_count, imported_at, synced) "
            "VALUES (?, ?, ?, ?, 0)",
            {items_text, unresolved_text, raw_count, imported_at});
        return unit.last_insert_id();
    });
}

std::vector<Json> Database::get_pending_inventory_imports() {
    std::vector<Json> rows = run(CommitRule::none, [&](DatabaseUnit& unit) {
        // Newest first; id settles the order of imports with an equal imported_at.
        return unit.select_rows("pending_inventory_import",
                                "WHERE synced = 0 ORDER BY imported_at DESC, id DESC");
    });
    for (Json& row : rows) {
        // Broken text becomes an empty array and the row stays in the result, so its id can still
        // be marked as synced.
        row["items"] = decode_stored(row["items"], "pending_inventory_import", Json::array());
        row["unresolved"] = decode_stored(row["unresolved"], "pending_inventory_import", Json::array());
    }
    return rows;
}

// Only sets the flag and keeps the row. An unknown id matches nothing and raises no error.
void Database::mark_pending_inventory_synced(int64_t import_id) {
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute("UPDATE pending_inventory_import SET synced = 1 WHERE id = ?", {import_id});
    });
}

// Uses the same flag as a finished sync, so discarded and synced imports cannot be told apart
// afterwards.
void Database::discard_pending_inventory_imports() {
    run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute("UPDATE pending_inventory_import SET synced = 1 WHERE synced = 0");
    });
}

}  // namespace vardant
