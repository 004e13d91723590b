// Opening a database file: a new one gets the whole schema, an older one is
// upgraded in place with its data kept, and opening again changes nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/core/database/database.h"
#include "client/core/database/database_schema.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;

std::string fixture(const std::string& name) { return read_file(fixture_path("db") / name); }

// Everything the schema consists of, as SQLite keeps it.
Rows schema_dump(SqliteObserver& observer) {
    // The sql column holds each object's CREATE text, so even a changed default or constraint
    // shows up when two dumps are compared. The fixed sort order keeps creation order out of the
    // comparison.
    return observer.rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
}

// The table name is pasted into the SQL, so pass plain names only. An unknown table gives no rows
// instead of an error, and a comparison with the expected columns then fails.
Rows column_names(SqliteObserver& observer, const std::string& table) {
    return observer.rows("SELECT name FROM pragma_table_info('" + table + "')");
}

class DatabaseSchemaTest : public ::testing::Test {
protected:
    ScopedHome home_;
    TempDir dir_;
};

TEST_F(DatabaseSchemaTest, NewFileGetsEveryTableIndexAndColumnInOrder) {
    // Nothing in the test creates the folders a and b, so the constructor has to make the missing
    // parents itself.
    const auto path = dir_ / "a" / "b" / "vardant.db";
    Database db(path);
    SqliteObserver observer(path);

    // WAL mode is recorded in the database file, which is why a second connection can see what the
    // first one set.
    EXPECT_EQ(observer.scalar("PRAGMA journal_mode"), "wal");
    // The filter leaves out SQLite's own tables. Names sort by byte and an underscore comes before
    // a letter s, so combat_event_details precedes combat_events; a new table must be added here
    // at its sorted place.
    EXPECT_EQ(
        observer.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                      "ORDER BY name"),
        (Rows{"combat_event_details",
              "combat_events",
              "custom_item_markups",
              "encounter_loot_items",
              "encounter_tool_stats",
              "enhancer_breaks",
              "globals",
              "hunt_sessions",
              "hunts",
              "loot_groups",
              "loot_items",
              "mob_encounters",
              "parser_state",
              "pending_ingestion",
              "pending_inventory_import",
              "session_loadouts",
              "skill_gains",
              "skill_snapshots",
              "tier_increases",
              "trade_messages"}));
    // Pairing each index with its table catches one built on the wrong table. SQLite's automatic
    // indexes start with sqlite_autoindex and so stay out of the list.
    EXPECT_EQ(observer.rows("SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'index' "
                            "AND name LIKE 'idx_%' ORDER BY name"),
              (Rows{"idx_combat_event_details_encounter combat_event_details",
                    "idx_combat_event_details_timestamp combat_event_details",
                    "idx_combat_events_timestamp combat_events",
                    "idx_encounter_loot_items_encounter encounter_loot_items",
                    "idx_encounter_tool_stats_encounter encounter_tool_stats",
                    "idx_globals_dedup globals",
                    "idx_globals_timestamp globals",
                    "idx_hunt_sessions_start hunt_sessions",
                    "idx_hunts_session hunts",
                    "idx_loot_groups_timestamp loot_groups",
                    "idx_mob_encounters_hunt mob_encounters",
                    "idx_mob_encounters_session mob_encounters",
                    "idx_session_loadouts_session session_loadouts",
                    "idx_skill_gains_name skill_gains",
                    "idx_skill_gains_timestamp skill_gains",
                    "idx_skill_snapshots_name skill_snapshots",
                    "idx_skill_snapshots_timestamp skill_snapshots",
                    "idx_tier_increases_item tier_increases",
                    "idx_tier_increases_timestamp tier_increases",
                    "idx_trade_messages_dedup trade_messages"}));
    // The word unique is an SQL keyword and needs the quotes. The 1 marks the dedup index as one
    // that rejects repeated keys, while the timestamp index, with 0, allows them.
    EXPECT_EQ(
        observer.rows("SELECT name || ':' || \"unique\" FROM pragma_index_list('globals') ORDER BY name"),
        (Rows{"idx_globals_dedup:1", "idx_globals_timestamp:0"}));
    EXPECT_EQ(observer.rows("SELECT name FROM pragma_index_info('idx_trade_messages_dedup')"),
              (Rows{"timestamp", "channel", "username", "message"}));

    // This loop compares the file with the schema description, so a mistake shared by both would
    // pass. The literal lists after it pin some of the names and their order independently.
    for (const schema::Table& table : schema::tables()) {
        Rows expected;
        for (const schema::Column& column : table.columns) expected.emplace_back(column.name);
        EXPECT_EQ(column_names(observer, std::string(table.name)), expected) << table.name;
    }
    const Rows encounters = column_names(observer, "mob_encounters");
    // Skips the first eleven columns and pins the other seventeen, so a column inserted earlier in
    // the table shifts this list and fails the test.
    EXPECT_EQ(Rows(encounters.begin() + 11, encounters.end()),
              (Rows{"shots_fired", "critical_hits", "cost", "confidence", "player_avoids", "target_avoids",
                    "mob_misses", "deflects", "blocks", "is_global", "is_hof", "outcome", "death_count",
                    "killed_by_mob", "is_open_ended", "merged_into", "merged_from"}));
    EXPECT_EQ(column_names(observer, "encounter_tool_stats"),
              (Rows{"id", "encounter_id", "tool_name", "shots_fired", "damage_dealt", "critical_hits"}));
    EXPECT_EQ(column_names(observer, "session_loadouts").back(), "crit_damage");
    EXPECT_EQ(column_names(observer, "parser_state").back(), "file_hash");
}

TEST_F(DatabaseSchemaTest, OpeningAgainChangesNothing) {
    const auto path = dir_ / "vardant.db";
    // Declared outside the block because the dump must outlive the first connection, which closes
    // at the end of that block before the file is opened again.
    Rows first;
    {
        Database db(path);
        // Gives the second opening some data to preserve; the final count shows that the row was
        // neither lost nor doubled.
        db.insert_global("2024-05-01T12:00:00", "kill", "A", "Atrox", 1, "PED");
        SqliteObserver observer(path);
        first = schema_dump(observer);
    }
    Database db(path);
    SqliteObserver observer(path);
    EXPECT_EQ(schema_dump(observer), first);
    EXPECT_EQ(observer.count("globals"), 1);
}

TEST_F(DatabaseSchemaTest, BareFileNameOpensInTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is put back for the tests that run
    // later.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    {
        // A bare name has an empty parent path, so the constructor must cope with having no folder
        // to create.
        Database db("bare.db");
        db.insert_tier_increase("2024-05-01T12:00:00", "Opalo", 1);
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "bare.db"));
}

TEST_F(DatabaseSchemaTest, OlderFileIsUpgradedInPlaceWithItsDataKept) {
    const auto path = dir_ / "old.db";
    {
        // The observer creates the old file from the fixture's SQL and closes before Database
        // opens it, so the upgrade starts from a finished file.
        SqliteObserver setup(path);
        setup.exec(fixture("pre_migration.sql"));
    }
    Rows upgraded;
    {
        Database db(path);
        SqliteObserver observer(path);
        // The observer joins the columns of a row with a bar and prints NULL as a word, so a
        // missing hunt_id can be told from a zero. The 0.0 shows that cost is held as a real
        // number.
        EXPECT_EQ(
            observer.rows("SELECT mob_name, damage_dealt, outcome, death_count, is_global, hunt_id, cost, "
                          "merged_from FROM mob_encounters"),
            (Rows{"Atrox Young|120.5|kill|0|0|NULL|0.0|NULL"}));
        EXPECT_EQ(column_names(observer, "mob_encounters").back(), "merged_from");
        // Along with the check on the last column, the matching count shows that the upgraded
        // table has as many columns as the schema describes.
        EXPECT_EQ(column_names(observer, "mob_encounters").size(),
                  schema::find_table("mob_encounters")->columns.size());
        EXPECT_EQ(observer.rows("SELECT weapon_name, crit_damage FROM session_loadouts"),
                  (Rows{"Opalo|1.0"}));
        // Rows 1 and 3 remain under their own ids. As group_concat skips NULL, a single Calypso
        // for two rows means that the other one has no location.
        EXPECT_EQ(observer.rows("SELECT group_concat(id), group_concat(location) FROM globals"),
                  (Rows{"1,3|Calypso"}));
        EXPECT_EQ(observer.scalar("SELECT group_concat(id) FROM trade_messages"), "1");
        for (const char* index :
             {"idx_globals_dedup", "idx_trade_messages_dedup", "idx_mob_encounters_hunt"}) {
            EXPECT_EQ(observer.scalar(std::string("SELECT count(*) FROM sqlite_master WHERE name = '") +
                                      index + "'"),
                      "1")
                << index;
        }
        EXPECT_EQ(observer.count("pending_inventory_import"), 0);
        // Twenty is the length of the index list expected for a new file, so an upgraded file must
        // end up with just as many.
        EXPECT_EQ(
            observer.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"),
            "20");
        EXPECT_EQ(observer.scalar("PRAGMA journal_mode"), "wal");

        const auto position = db.get_parser_state("/logs/chat.log");
        // Must be an ASSERT, since the next lines dereference the position and the test has to
        // stop if there is none.
        ASSERT_TRUE(position);
        EXPECT_EQ(position->byte_offset, 4096);
        EXPECT_FALSE(position->file_hash);
        // The unique index now keeps the staging free of duplicates.
        db.insert_global("2024-05-01T12:00:10", "kill", "Jane Doe", "Atrox", 52.0, "PED", "Cyrene");
        // Still the two rows seen above: the insert is dropped without an exception, although
        // neither row has Cyrene as its location.
        EXPECT_EQ(observer.count("globals"), 2);
        upgraded = schema_dump(observer);
    }
    Database again(path);
    SqliteObserver observer(path);
    EXPECT_EQ(schema_dump(observer), upgraded);
}

TEST_F(DatabaseSchemaTest, ParserStateHoldsOneRowAtMost) {
    const auto path = dir_ / "vardant.db";
    Database db(path);
    SqliteObserver observer(path);
    try {
        // Goes through the observer to show that the table itself enforces the rule, without help
        // from Database. The id of 2 is what breaks the CHECK; the values follow column order,
        // ending with file_hash.
        observer.exec("INSERT INTO parser_state VALUES (2, 'x', 0, 0, NULL, NULL)");
        FAIL() << "a second row was stored";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CHECK constraint failed: id = 1");
    }
}

TEST_F(DatabaseSchemaTest, AFileThatIsNoDatabaseFailsTheConstructor) {
    const auto path = dir_ / "not-a-database.db";
    // The file must have content, because SQLite accepts an empty file as a new database.
    write_file(path, std::string(4096, 'x'));
    try {
        // SQLite reads the header only when a statement first needs the file, so the constructor
        // has to touch the contents for the error to surface here.
        Database db(path);
        FAIL() << "opened";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), 26);  // SQLITE_NOTADB
    }
}

}  // namespace
}  // namespace vardant::test
