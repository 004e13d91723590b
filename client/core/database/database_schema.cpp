/*
 * Describes the database layout as constant data and turns those descriptions into SQL text; it
 * runs no SQL itself. Each table entry points to an array of columns, and the same column
 * declaration serves both CREATE TABLE and ALTER TABLE, so new and migrated files get the same
 * types and defaults. Database::open_schema walks the lists in a fixed order: tables with their
 * first indexes, added columns, removal of duplicates with the unique indexes, then the late
 * index. The stage of each index tells which of these steps creates it.
 */
#include "client/core/database/database_schema.h"

#include <array>

namespace vardant::schema {
namespace {

// With AUTOINCREMENT SQLite does not reuse the ids of deleted rows, so a higher id means a later
// insert. The order of the pending queues and the choice of the oldest duplicate rest on this.
constexpr std::string_view kRowId = "INTEGER PRIMARY KEY AUTOINCREMENT";

// session_id carries no REFERENCES clause, so a gain can name a session that has no row in
// hunt_sessions, and deleting sessions is not blocked by it.
constexpr std::array kSkillGains = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"skill_name", "TEXT NOT NULL"},
    Column{"amount", "REAL NOT NULL"},
    Column{"is_attribute", "INTEGER NOT NULL"},
    Column{"session_id", "TEXT"},
};

constexpr std::array kCombatEvents = {
    Column{"id", kRowId},     Column{"timestamp", "TEXT NOT NULL"}, Column{"event_type", "TEXT NOT NULL"},
    Column{"amount", "REAL"}, Column{"session_id", "TEXT"},
};

// total_value_ped is stored on its own; nothing in the schema ties it to the sum of the group's
// items.
constexpr std::array kLootGroups = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"total_value_ped", "REAL NOT NULL"},
    Column{"session_id", "TEXT"},
};

// The reference to loot_groups means a group is inserted before its items and deleted after them.
constexpr std::array kLootItems = {
    Column{"id", kRowId},
    Column{"group_id", "INTEGER NOT NULL REFERENCES loot_groups(id)"},
    Column{"item_name", "TEXT NOT NULL"},
    Column{"quantity", "INTEGER NOT NULL"},
    Column{"value_ped", "REAL NOT NULL"},
};

constexpr std::array kEnhancerBreaks = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"enhancer_name", "TEXT NOT NULL"},
    Column{"item_name", "TEXT NOT NULL"},
    Column{"remaining", "INTEGER NOT NULL"},
    Column{"shrapnel_ped", "REAL NOT NULL"},
    Column{"session_id", "TEXT"},
};

constexpr std::array kTierIncreases = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"item_name", "TEXT NOT NULL"},
    Column{"tier", "REAL NOT NULL"},
};

// timestamp, global_type, player_name, target_name and value form the unique key of
// idx_globals_dedup. They must stay NOT NULL, because SQLite treats NULLs in a unique index as
// different from each other. Rows that differ only in location, unit or flags count as duplicates.
constexpr std::array kGlobals = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"global_type", "TEXT NOT NULL"},
    Column{"player_name", "TEXT NOT NULL"},
    Column{"target_name", "TEXT NOT NULL"},
    Column{"value", "REAL NOT NULL"},
    Column{"value_unit", "TEXT NOT NULL"},
    Column{"location", "TEXT"},
    Column{"is_hof", "INTEGER NOT NULL"},
    Column{"is_ath", "INTEGER NOT NULL"},
};

// Every column but id belongs to the unique key, so the same text from the same user in one
// channel with the same timestamp is stored once.
constexpr std::array kTradeMessages = {
    Column{"id", kRowId},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"channel", "TEXT NOT NULL"},
    Column{"username", "TEXT NOT NULL"},
    Column{"message", "TEXT NOT NULL"},
};

// No unique key here: scanning a skill again adds a row, which builds up a history per skill.
constexpr std::array kSkillSnapshots = {
    Column{"id", kRowId},
    Column{"scan_timestamp", "TEXT NOT NULL"},
    Column{"skill_name", "TEXT NOT NULL"},
    Column{"rank", "TEXT NOT NULL"},
    Column{"current_points", "REAL NOT NULL"},
    Column{"progress_percent", "REAL NOT NULL"},
    Column{"category", "TEXT NOT NULL"},
};

// The CHECK limits the table to one row, which save_parser_state overwrites through its conflict
// on id. file_hash is a migrated column and is NULL in rows written before it was added.
constexpr std::array kParserState = {
    Column{"id", "INTEGER PRIMARY KEY CHECK (id = 1)"},
    Column{"file_path", "TEXT NOT NULL"},
    Column{"byte_offset", "INTEGER NOT NULL"},
    Column{"last_line_number", "INTEGER NOT NULL"},
    Column{"last_timestamp", "TEXT"},
    Column{"file_hash", "TEXT"},
};

constexpr std::array kPendingIngestion = {
    Column{"id", kRowId},
    Column{"type", "TEXT NOT NULL"},
    Column{"data", "TEXT NOT NULL"},
};

// item_name is the key, so an item has at most one markup.
constexpr std::array kCustomItemMarkups = {
    Column{"item_name", "TEXT PRIMARY KEY"},
    Column{"markup_value", "REAL NOT NULL"},
    Column{"markup_type", "TEXT NOT NULL DEFAULT 'percentage'"},
    Column{"updated_at", "TEXT NOT NULL"},
};

constexpr std::array kPendingInventoryImport = {
    Column{"id", kRowId},
    Column{"items", "TEXT NOT NULL"},
    Column{"unresolved", "TEXT NOT NULL"},
    Column{"raw_count", "INTEGER NOT NULL"},
    Column{"imported_at", "TEXT NOT NULL"},
    Column{"synced", "INTEGER DEFAULT 0"},
};

// end_time is nullable, so a session can be stored before it has ended. loadout_id is plain text
// and is not checked against session_loadouts.
constexpr std::array kHuntSessions = {
    Column{"id", "TEXT PRIMARY KEY"}, Column{"start_time", "TEXT NOT NULL"}, Column{"end_time", "TEXT"},
    Column{"loadout_id", "TEXT"},     Column{"primary_mob", "TEXT"},         Column{"notes", "TEXT"},
};

constexpr std::array kHunts = {
    Column{"id", "TEXT PRIMARY KEY"},
    Column{"session_id", "TEXT NOT NULL REFERENCES hunt_sessions(id)"},
    Column{"start_time", "TEXT NOT NULL"},
    Column{"end_time", "TEXT"},
    Column{"primary_mob", "TEXT"},
    Column{"location_label", "TEXT"},
    Column{"total_cost", "REAL DEFAULT 0"},
};

// Older files gain the columns from hunt_id on by migration, appended in the
// migration order; a new file holds them in the same order from the start.
constexpr std::array kMobEncounters = {
    Column{"id", "TEXT PRIMARY KEY"},
    Column{"session_id", "TEXT NOT NULL REFERENCES hunt_sessions(id)"},
    Column{"hunt_id", "TEXT REFERENCES hunts(id)"},
    Column{"mob_name", "TEXT NOT NULL"},
    Column{"mob_name_source", "TEXT NOT NULL"},
    Column{"start_time", "TEXT NOT NULL"},
    Column{"end_time", "TEXT"},
    Column{"damage_dealt", "REAL DEFAULT 0"},
    Column{"damage_taken", "REAL DEFAULT 0"},
    Column{"heals_received", "REAL DEFAULT 0"},
    Column{"loot_total_ped", "REAL DEFAULT 0"},
    Column{"shots_fired", "INTEGER DEFAULT 0"},
    Column{"critical_hits", "INTEGER DEFAULT 0"},
    Column{"cost", "REAL DEFAULT 0"},
    Column{"confidence", "REAL DEFAULT 1.0"},
    Column{"player_avoids", "INTEGER DEFAULT 0"},
    Column{"target_avoids", "INTEGER DEFAULT 0"},
    Column{"mob_misses", "INTEGER DEFAULT 0"},
    Column{"deflects", "INTEGER DEFAULT 0"},
    Column{"blocks", "INTEGER DEFAULT 0"},
    Column{"is_global", "INTEGER DEFAULT 0"},
    Column{"is_hof", "INTEGER DEFAULT 0"},
    Column{"outcome", "TEXT DEFAULT 'kill'"},
    Column{"death_count", "INTEGER DEFAULT 0"},
    Column{"killed_by_mob", "TEXT"},
    Column{"is_open_ended", "INTEGER DEFAULT 0"},
    Column{"merged_into", "TEXT"},
    Column{"merged_from", "TEXT"},
};

// An encounter can have several rows here, and nothing makes the pair of encounter and tool
// unique; a writer must avoid doubles itself.
constexpr std::array kEncounterToolStats = {
    Column{"id", kRowId},
    Column{"encounter_id", "TEXT NOT NULL REFERENCES mob_encounters(id)"},
    Column{"tool_name", "TEXT NOT NULL"},
    Column{"shots_fired", "INTEGER DEFAULT 0"},
    Column{"damage_dealt", "REAL DEFAULT 0"},
    Column{"critical_hits", "INTEGER DEFAULT 0"},
};

// The text id is not generated by SQLite, so the writer has to supply a unique one.
constexpr std::array kCombatEventDetails = {
    Column{"id", "TEXT PRIMARY KEY"},
    Column{"encounter_id", "TEXT NOT NULL REFERENCES mob_encounters(id)"},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"event_type", "TEXT NOT NULL"},
    Column{"amount", "REAL DEFAULT 0"},
    Column{"tool_name", "TEXT"},
    Column{"tool_source", "TEXT"},
    Column{"inferred_confidence", "REAL DEFAULT 0"},
};

// A row written without the flags counts as being in the loot table, not blacklisted and not a
// refining output.
constexpr std::array kEncounterLootItems = {
    Column{"id", kRowId},
    Column{"encounter_id", "TEXT NOT NULL REFERENCES mob_encounters(id)"},
    Column{"item_name", "TEXT NOT NULL"},
    Column{"quantity", "INTEGER NOT NULL"},
    Column{"value_ped", "REAL NOT NULL"},
    Column{"is_blacklisted", "INTEGER DEFAULT 0"},
    Column{"is_refining_output", "INTEGER DEFAULT 0"},
    Column{"is_in_loot_table", "INTEGER DEFAULT 1"},
};

// crit_damage is added by migration, and existing rows then read its default of 1.0.
constexpr std::array kSessionLoadouts = {
    Column{"id", kRowId},
    Column{"session_id", "TEXT NOT NULL REFERENCES hunt_sessions(id)"},
    Column{"timestamp", "TEXT NOT NULL"},
    Column{"loadout_data", "TEXT NOT NULL"},
    Column{"weapon_name", "TEXT"},
    Column{"cost_per_shot", "REAL DEFAULT 0"},
    Column{"damage_min", "REAL DEFAULT 0"},
    Column{"damage_max", "REAL DEFAULT 0"},
    Column{"source", "TEXT NOT NULL DEFAULT 'snapshot'"},
    Column{"crit_damage", "REAL DEFAULT 1.0"},
};

// A column array takes effect only through its entry here; without one the table is not created
// and find_table returns nullptr. Parents stand before the tables that reference them.
constexpr std::array kTables = {
    Table{"skill_gains", kSkillGains},
    Table{"combat_events", kCombatEvents},
    Table{"loot_groups", kLootGroups},
    Table{"loot_items", kLootItems},
    Table{"enhancer_breaks", kEnhancerBreaks},
    Table{"tier_increases", kTierIncreases},
    Table{"globals", kGlobals},
    Table{"trade_messages", kTradeMessages},
    Table{"skill_snapshots", kSkillSnapshots},
    Table{"parser_state", kParserState},
    Table{"pending_ingestion", kPendingIngestion},
    Table{"custom_item_markups", kCustomItemMarkups},
    Table{"pending_inventory_import", kPendingInventoryImport},
    Table{"hunt_sessions", kHuntSessions},
    Table{"hunts", kHunts},
    Table{"mob_encounters", kMobEncounters},
    Table{"encounter_tool_stats", kEncounterToolStats},
    Table{"combat_event_details", kCombatEventDetails},
    Table{"encounter_loot_items", kEncounterLootItems},
    Table{"session_loadouts", kSessionLoadouts},
};

// The stage matters for older files. The index on hunt_id must wait for the migration that adds
// the column, or its creation fails; a unique index must wait until duplicates are deleted.
// deduplicate_staging looks up its index by table and uses the result without a null check, so
// globals and trade_messages each need a deduplication entry, with the same key columns as the
// GROUP BY there.
constexpr std::array kIndexes = {
    Index{"idx_skill_gains_timestamp", "skill_gains", "timestamp", false, IndexStage::with_tables},
    Index{"idx_skill_gains_name", "skill_gains", "skill_name", false, IndexStage::with_tables},
    Index{"idx_combat_events_timestamp", "combat_events", "timestamp", false, IndexStage::with_tables},
    Index{"idx_loot_groups_timestamp", "loot_groups", "timestamp", false, IndexStage::with_tables},
    Index{"idx_globals_timestamp", "globals", "timestamp", false, IndexStage::with_tables},
    Index{"idx_skill_snapshots_timestamp", "skill_snapshots", "scan_timestamp", false,
          IndexStage::with_tables},
    Index{"idx_skill_snapshots_name", "skill_snapshots", "skill_name", false, IndexStage::with_tables},
    Index{"idx_tier_increases_timestamp", "tier_increases", "timestamp", false, IndexStage::with_tables},
    Index{"idx_tier_increases_item", "tier_increases", "item_name", false, IndexStage::with_tables},
    Index{"idx_hunt_sessions_start", "hunt_sessions", "start_time", false, IndexStage::with_tables},
    Index{"idx_hunts_session", "hunts", "session_id", false, IndexStage::with_tables},
    Index{"idx_mob_encounters_session", "mob_encounters", "session_id", false, IndexStage::with_tables},
    Index{"idx_encounter_tool_stats_encounter", "encounter_tool_stats", "encounter_id", false,
          IndexStage::with_tables},
    Index{"idx_combat_event_details_encounter", "combat_event_details", "encounter_id", false,
          IndexStage::with_tables},
    Index{"idx_combat_event_details_timestamp", "combat_event_details", "timestamp", false,
          IndexStage::with_tables},
    Index{"idx_encounter_loot_items_encounter", "encounter_loot_items", "encounter_id", false,
          IndexStage::with_tables},
    Index{"idx_session_loadouts_session", "session_loadouts", "session_id", false, IndexStage::with_tables},
    Index{"idx_mob_encounters_hunt", "mob_encounters", "hunt_id", false, IndexStage::after_migrations},
    Index{"idx_globals_dedup", "globals", "timestamp, global_type, player_name, target_name, value", true,
          IndexStage::deduplication},
    Index{"idx_trade_messages_dedup", "trade_messages", "timestamp, channel, username, message", true,
          IndexStage::deduplication},
};

// Each entry is tried at every opening, and open_schema ignores the error for a column that
// already exists. Table and column must both be declared above, since the lookups are dereferenced
// unchecked. An added column must be nullable or have a default: SQLite refuses to add a NOT NULL
// column without one.
constexpr std::array kColumnMigrations = {
    ColumnMigration{"mob_encounters", "hunt_id"},       ColumnMigration{"mob_encounters", "is_global"},
    ColumnMigration{"mob_encounters", "is_hof"},        ColumnMigration{"mob_encounters", "cost"},
    ColumnMigration{"mob_encounters", "player_avoids"}, ColumnMigration{"mob_encounters", "target_avoids"},
    ColumnMigration{"mob_encounters", "mob_misses"},    ColumnMigration{"mob_encounters", "deflects"},
    ColumnMigration{"mob_encounters", "blocks"},        ColumnMigration{"mob_encounters", "outcome"},
    ColumnMigration{"mob_encounters", "death_count"},   ColumnMigration{"mob_encounters", "killed_by_mob"},
    ColumnMigration{"mob_encounters", "is_open_ended"}, ColumnMigration{"mob_encounters", "merged_into"},
    ColumnMigration{"mob_encounters", "merged_from"},   ColumnMigration{"session_loadouts", "crit_damage"},
    ColumnMigration{"parser_state", "file_hash"},
};

}  // namespace

// Compares names exactly, letter case included, and returns nullptr for an unknown column. The
// pointer refers to the table's own column data, so nothing is to be freed.
const Column* Table::find_column(std::string_view column) const {
    for (const Column& candidate : columns) {
        if (candidate.name == column) return &candidate;
    }
    return nullptr;
}

// Joins the names in declared order, for pending_ingestion "id, type, data". ALTER TABLE appends
// at the end, so a migrated file may store its columns in another order; naming them keeps the
// result order the same for both.
std::string Table::column_list() const {
    std::string text;
    for (const Column& column : columns) {
        if (!text.empty()) text += ", ";
        text += column.name;
    }
    return text;
}

std::span<const Table> tables() { return kTables; }

// The match is case-sensitive, although SQLite's own table names are not.
const Table* find_table(std::string_view name) {
    for (const Table& table : kTables) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

// Returns the indexes of all stages together; a caller must filter by stage, as open_schema does
// in both of its loops.
std::span<const Index> indexes() { return kIndexes; }

std::span<const ColumnMigration> column_migrations() { return kColumnMigrations; }

// IF NOT EXISTS leaves an existing table as it is, so a column added to an array above reaches
// older files only with an entry in kColumnMigrations as well. Names and declarations are inserted
// unquoted and must be valid SQL as they stand.
std::string create_table_sql(const Table& table) {
    std::string sql = "CREATE TABLE IF NOT EXISTS ";
    sql += table.name;
    sql += " (";
    bool first = true;
    for (const Column& column : table.columns) {
        // The separator goes before each column instead of after it, so no comma trails the last
        // one, which SQLite would reject.
        sql += first ? "\n    " : ",\n    ";
        first = false;
        sql += column.name;
        sql += ' ';
        sql += column.declaration;
    }
    sql += "\n)";
    return sql;
}

// For idx_hunts_session this gives "CREATE INDEX IF NOT EXISTS idx_hunts_session ON hunts
// (session_id)". SQLite checks only the name: changing the columns under an old name has no effect
// on files that already have that index.
std::string create_index_sql(const Index& index) {
    std::string sql = index.unique ? "CREATE UNIQUE INDEX IF NOT EXISTS " : "CREATE INDEX IF NOT EXISTS ";
    sql += index.name;
    sql += " ON ";
    sql += index.table;
    sql += " (";
    sql += index.columns;
    sql += ')';
    return sql;
}

// ADD COLUMN has no IF NOT EXISTS form in SQLite, so repeating it fails with "duplicate column
// name", the error open_schema expects. Existing rows take the declared default, for example
// 'kill' for outcome, or NULL when there is none.
std::string add_column_sql(const Table& table, const Column& column) {
    std::string sql = "ALTER TABLE ";
    sql += table.name;
    sql += " ADD COLUMN ";
    sql += column.name;
    sql += ' ';
    sql += column.declaration;
    return sql;
}

}  // namespace vardant::schema
