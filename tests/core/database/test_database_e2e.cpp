// The program itself creates a new database file and upgrades an older one
// at start, whatever the run mode goes on to do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/database/sqlite_observer.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;

// The tests start the program as a separate process and open the database file through an observer
// after it has ended. Home and working folder belong to the single test.
class DatabaseEndToEndTest : public ::testing::Test {
protected:
    // `vardant --parse` with the database at `database`; returns its exit status.
    int run_parse(const std::filesystem::path& database) {
        const auto config = dir_ / "c.json";
        // The JSON is put together as text, so the paths go in unescaped and must not contain
        // quotes or backslashes. The fixture names a chat log but does not create it.
        write_file(config, R"({"database_path": ")" + database.string() + R"(", "chat_log_path": ")" +
                               (dir_ / "chat.log").string() + R"("})");
        const ProcessResult result = run_process({private_package(dir_ / "package"),
                                                  {"--parse", "--config", config.string()},
                                                  {{"HOME", home_.path().string()}},
                                                  dir_.path()},
                                                 std::chrono::seconds(60));
        // A plain error status is accepted, since these tests are about the database file and not
        // about the parse result. Values from 128 up are the usual sign of death by a signal, so a
        // crash still fails here.
        EXPECT_LT(result.exit_status, 128) << result.err;
        return result.exit_status;
    }

    // The fixed sort order makes two dumps comparable with a simple equality, and the `sql` column
    // makes a changed definition show up as well as a new or missing object.
    static Rows schema_dump(const std::filesystem::path& database) {
        SqliteObserver observer(database);
        return observer.rows("SELECT type, name, sql FROM sqlite_master ORDER BY type, name");
    }

    // Columns come back in table order, which is why callers can look at the end of the list for
    // the columns that were added last.
    static Rows columns(SqliteObserver& observer, const std::string& table) {
        return observer.rows("SELECT name FROM pragma_table_info('" + table + "')");
    }

    ScopedHome home_;
    TempDir dir_;
};

TEST_F(DatabaseEndToEndTest, NewFileWithMissingFolders) {
    const auto database = dir_ / "a" / "b" / "db.sqlite";
    run_parse(database);
    // This must stop the test before an observer is built: the observer opens with
    // SQLITE_OPEN_CREATE and would itself make the missing file.
    ASSERT_TRUE(std::filesystem::exists(database));
    {
        SqliteObserver observer(database);
        // Tables that SQLite keeps for itself, such as sqlite_sequence, are left out of the count.
        // The index query below selects by the "idx_" prefix, which leaves out the automatic
        // indexes of UNIQUE and PRIMARY KEY constraints.
        EXPECT_EQ(observer.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                  "AND name NOT LIKE 'sqlite_%'"),
                  "20");
        EXPECT_EQ(
            observer.scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%'"),
            "20");
        // WAL mode is stored in the database file, so a later connection can still read it.
        EXPECT_EQ(observer.scalar("PRAGMA journal_mode"), "wal");
        const Rows encounters = columns(observer, "mob_encounters");
        EXPECT_EQ(Rows(encounters.end() - 9, encounters.end()),
                  (Rows{"blocks", "is_global", "is_hof", "outcome", "death_count", "killed_by_mob",
                        "is_open_ended", "merged_into", "merged_from"}));
        EXPECT_EQ(columns(observer, "session_loadouts").back(), "crit_damage");
        EXPECT_EQ(columns(observer, "parser_state").back(), "file_hash");
    }
    // A second start on a finished file must change nothing in its schema. The block above has
    // closed its observer by now, so the program runs without another connection to the file.
    const Rows first = schema_dump(database);
    run_parse(database);
    EXPECT_EQ(schema_dump(database), first);
}

TEST_F(DatabaseEndToEndTest, OlderFileIsUpgradedInPlace) {
    const auto database = dir_ / "old.db";
    {
        // The inner block closes this connection before the program opens the old file.
        SqliteObserver setup(database);
        setup.exec(read_file(fixture_path("db/pre_migration.sql")));
    }
    run_parse(database);
    SqliteObserver observer(database);
    EXPECT_EQ(observer.rows("SELECT mob_name, outcome, death_count FROM mob_encounters"),
              (Rows{"Atrox Young|kill|0"}));
    EXPECT_EQ(columns(observer, "mob_encounters").back(), "merged_from");
    // Listing the ids shows which rows are left, where a count would show only how many.
    EXPECT_EQ(observer.rows("SELECT group_concat(id) FROM globals"), (Rows{"1,3"}));
    EXPECT_EQ(observer.scalar("SELECT location FROM globals WHERE id = 1"), "Calypso");
    EXPECT_EQ(observer.scalar("SELECT group_concat(id) FROM trade_messages"), "1");
    EXPECT_EQ(
        observer.rows("SELECT name FROM sqlite_master WHERE name IN ('idx_globals_dedup', "
                      "'idx_trade_messages_dedup', 'idx_mob_encounters_hunt', 'pending_inventory_import') "
                      "ORDER BY name"),
        (Rows{"idx_globals_dedup", "idx_mob_encounters_hunt", "idx_trade_messages_dedup",
              "pending_inventory_import"}));
    // The six values have to fit the table's columns, or the insert would fail for a different
    // reason. The text check tells the two apart: it accepts only the CHECK constraint that
    // refuses a second row.
    try {
        observer.exec("INSERT INTO parser_state VALUES (2, 'x', 0, 0, NULL, NULL)");
        ADD_FAILURE() << "a second parser_state row was stored";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("CHECK constraint failed"), std::string::npos);
    }
}

}  // namespace
}  // namespace vardant::test
