/*
 * Fills a benchmark database with bulk rows through a short-lived SQLite connection. Both fillers
 * build one SQL script around a recursive counter and hand it to run_sql, which throws when the
 * script fails.
 */
#include "bench/db/bench_db_data.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vardant::bench {

void run_sql(const std::filesystem::path& database, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, so it can still be thrown after the
    // connection is closed.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error(message);
}

void add_staged_globals(const std::filesystem::path& database, int64_t count) {
    // The counter starts at 1 before the limit is tested, so count should be at least 1. Row 3661
    // gets the time 01:01:01, player P3661 and value 366.1. Times repeat after 86400 rows; the
    // player name keeps the rows distinct.
    run_sql(database,
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO globals (timestamp, global_type, player_name, target_name, value, value_unit, "
                "location, is_hof, is_ath) SELECT printf('2024-05-01T%02d:%02d:%02d', i / 3600 % 24, i / 60 "
                "% 60, "
                "i % 60), 'kill', 'P' || i, 'Atrox', i / 10.0, 'PED', NULL, 0, 0 FROM n; COMMIT;");
}

// The index must already exist: DROP INDEX fails without it, and the rows are then not written.
void add_combat_events(const std::filesystem::path& database, int64_t count) {
    // No journal while filling: the file is scratch, and WAL would write every page twice.
    run_sql(database,
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; DROP INDEX idx_combat_events_timestamp; "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(count) +
                ") INSERT INTO combat_events (timestamp, event_type, amount) "
                "SELECT '2024-05-01T12:00:00', 'damage_dealt', i % 100 FROM n; "
                "CREATE INDEX idx_combat_events_timestamp ON combat_events (timestamp);");
}

}  // namespace vardant::bench
