#pragma once
// The RAII wrapper around one SQLite connection and its statement cache.
// Callers hold the database's lock around every use.
#include "client/core/database/database_error.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace vardant {

class SqliteConnection {
public:
    // Opens or creates the file; usable from any thread one at a time.
    SqliteConnection(const std::filesystem::path& path, std::chrono::milliseconds busy_timeout);
    ~SqliteConnection();  // finalizes every statement, then closes
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* handle() const { return db_; }

    // Prepared once per text, then reused; the text is the key (texts built at run time).
    sqlite3_stmt* prepare_cached(std::string_view sql);
    // The same for a text in static storage (a literal), keyed by its address:
    // a statement per call site, found without reading or hashing the text.
    sqlite3_stmt* prepare_static(std::string_view sql);

    // Runs a statement to its end outside the cache (schema and transaction
    // control), dropping rows.
    void exec(std::string_view sql);
    // The same for the few statements every operation may run (transaction
    // control); `sql` is in static storage, as for prepare_static.
    void exec_cached(std::string_view sql);

    // True when the schema holds a table, index or trigger of that name.
    bool schema_has(std::string_view name);

    bool in_transaction() const;
    // A transaction is open and holds the write lock (it has written).
    bool in_write_transaction() const;
    // True when a trigger is defined on `table`.
    bool table_has_triggers(std::string_view table);

    // SQLite's synchronous level (0 OFF to 3 EXTRA); changed outside a transaction only.
    int synchronous();
    void set_synchronous(int level);
    int64_t last_insert_id() const;

    // The failure `rc` that just happened as an error. `was_in_transaction`:
    // a transaction was open when the failing statement started.
    DatabaseError error(int rc, bool was_in_transaction) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    sqlite3_stmt* prepare(std::string_view sql);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> statements_;
    std::unordered_map<const char*, sqlite3_stmt*> static_statements_;
};

// Resets a statement and clears its bindings when the scope ends, so that no
// finished statement keeps a read transaction open.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementReset();
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* statement_;
};

}  // namespace vardant
