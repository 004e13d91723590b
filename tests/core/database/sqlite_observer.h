#pragma once
// A second connection to a database file: sees only what was committed, as
// another process would, and injects real failures (triggers, held locks).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;

namespace vardant::test {

class SqliteObserver {
public:
    explicit SqliteObserver(const std::filesystem::path& path);
    ~SqliteObserver();
    SqliteObserver(const SqliteObserver&) = delete;
    SqliteObserver& operator=(const SqliteObserver&) = delete;

    // Runs every statement of `sql`; throws std::runtime_error with SQLite's message.
    void exec(const std::string& sql);
    // Each row as its columns joined by "|", NULL as "NULL" (the sqlite3 shell's form).
    std::vector<std::string> rows(const std::string& sql);
    // The first column of the first row, or "" without rows.
    std::string scalar(const std::string& sql);
    int64_t count(const std::string& table);
    void set_busy_timeout(std::chrono::milliseconds timeout);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace vardant::test
