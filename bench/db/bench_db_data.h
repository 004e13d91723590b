#pragma once
// Bulk data for the database benchmarks. Bulk rows are
// written by SQLite itself (INSERT ... SELECT over a counter) in one
// transaction, so even millions of rows take seconds, not minutes.
#include <cstdint>
#include <filesystem>
#include <string>

namespace vardant::bench {

// Runs `sql` on its own connection to `database` (the file must exist with the schema).
void run_sql(const std::filesystem::path& database, const std::string& sql);

// `count` staged globals with distinct keys, players "P<n>", value n / 10.
void add_staged_globals(const std::filesystem::path& database, int64_t count);
// `count` combat events, their index built once after the rows.
void add_combat_events(const std::filesystem::path& database, int64_t count);

}  // namespace vardant::bench
