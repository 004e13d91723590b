/*
 * Opens one SQLite connection, keeps its prepared statements for reuse and turns SQLite result
 * codes into DatabaseError. Statements live in two caches, one keyed by text and one by address,
 * and stay owned by the connection until its destructor finalizes them. A cached statement is
 * shared by its callers, so each use is wrapped in a StatementReset that readies it for the next
 * one. Methods that run SQL note whether a transaction was open beforehand, so that error() can
 * tell when a failure also ended it.
 */
#include "client/core/database/database_sqlite.h"

#include <sqlite3.h>

namespace vardant {

namespace {

// SQLite's allocation statistics take a global mutex on every allocation;
// nothing here reads them. Only possible before SQLite's first use.
void configure_sqlite_once() {
    // The initializer of a static local runs once even when several threads arrive together, so
    // later connections skip the call.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

}  // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& path,
                                   std::chrono::milliseconds busy_timeout) {
    configure_sqlite_once();
    // One connection serves every thread under the database's own lock, so
    // SQLite's per-connection mutex would only add cost. No URI names: a path
    // is a path.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite can hand back a handle even when opening fails, and the detailed message lives in
        // it. The text is copied before the close frees it; without a handle only the generic text
        // for the code is left.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
        // The destructor does not run for a constructor that throws, so the handle is closed here.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw DatabaseError(rc & 0xff, extended, message + ": " + path.string());
    }
    // A statement that meets another connection's lock retries for up to this long before it fails
    // with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
}

SqliteConnection::~SqliteConnection() {
    // Statements go before the connection: sqlite3_close_v2 keeps a connection alive while any
    // statement is unfinalized, and its open transaction with it.
    for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
    statements_.clear();
    for (auto& [text, statement] : static_statements_) sqlite3_finalize(statement);
    static_statements_.clear();
    // An open transaction (a batch never ended) is rolled back here.
    sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteConnection::prepare(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    // The length is passed, so the view needs no terminating zero. The persistent flag tells
    // SQLite that the statement will be kept for long.
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) throw error(rc, in_transaction());
    return statement;
}

sqlite3_stmt* SqliteConnection::prepare_cached(std::string_view sql) {
    // The transparent hash lets the view be looked up without building a std::string. On a miss, a
    // failing prepare throws before the insertion, so no null statement enters the cache.
    if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
    sqlite3_stmt* statement = prepare(sql);
    statements_.emplace(std::string(sql), statement);
    return statement;
}

sqlite3_stmt* SqliteConnection::prepare_static(std::string_view sql) {
    // A literal's address names its text for the program's life: two call
    // sites at one address can only hold the same characters up to the end.
    if (auto found = static_statements_.find(sql.data()); found != static_statements_.end())
        return found->second;
    sqlite3_stmt* statement = prepare(sql);
    static_statements_.emplace(sql.data(), statement);
    return statement;
}

void SqliteConnection::exec(std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    const bool was_in_transaction = in_transaction();
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc != SQLITE_OK) throw error(rc, was_in_transaction);
    do {
        rc = sqlite3_step(statement);
    } while (rc == SQLITE_ROW);
    if (rc != SQLITE_DONE) {
        // The error is built before the finalize, while the connection still describes this
        // failure; the finalize then keeps the throw from leaking the statement.
        DatabaseError failure = error(rc, was_in_transaction);
        sqlite3_finalize(statement);
        throw failure;
    }
    sqlite3_finalize(statement);
}

void SqliteConnection::exec_cached(std::string_view sql) {
    const bool was_in_transaction = in_transaction();
    sqlite3_stmt* statement = prepare_static(sql);
    // Resets on the throwing path too, but only after the exception has been built from the
    // connection's error state.
    StatementReset reset(statement);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) throw error(rc, was_in_transaction);
}

bool SqliteConnection::schema_has(std::string_view name) {
    sqlite3_stmt* statement = prepare_static("SELECT 1 FROM sqlite_master WHERE name = ?");
    StatementReset reset(statement);
    // SQLITE_STATIC binds the caller's characters without a copy. That holds because the bindings
    // are cleared before this method returns.
    sqlite3_bind_text64(statement, 1, name.data(), name.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw error(rc, in_transaction());
    return rc == SQLITE_ROW;
}

bool SqliteConnection::table_has_triggers(std::string_view table) {
    sqlite3_stmt* statement =
        prepare_static("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ?");
    StatementReset reset(statement);
    sqlite3_bind_text64(statement, 1, table.data(), table.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw error(rc, in_transaction());
    return rc == SQLITE_ROW;
}

int SqliteConnection::synchronous() {
    sqlite3_stmt* statement = prepare_static("PRAGMA synchronous");
    StatementReset reset(statement);
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW) throw error(rc, in_transaction());
    return sqlite3_column_int(statement, 0);
}

void SqliteConnection::set_synchronous(int level) {
    static constexpr std::string_view kLevels[] = {"PRAGMA synchronous = 0", "PRAGMA synchronous = 1",
                                                   "PRAGMA synchronous = 2", "PRAGMA synchronous = 3"};
    if (level < 0 || level > 3) throw DatabaseError(SQLITE_MISUSE, "no such synchronous level");
    exec_cached(kLevels[level]);
}

bool SqliteConnection::in_transaction() const { return sqlite3_get_autocommit(db_) == 0; }

// A plain BEGIN takes no write lock, so after it in_transaction() is true while this stays false
// until the first write.
bool SqliteConnection::in_write_transaction() const {
    return sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
}

int64_t SqliteConnection::last_insert_id() const { return sqlite3_last_insert_rowid(db_); }

// Call this before any other SQLite call on the connection, which could replace the stored error.
// The low byte is the primary code: 2067, a unique violation, gives 19, a constraint failure. The
// last argument is true only if a transaction was open before and is gone now, meaning that SQLite
// rolled it back itself.
DatabaseError SqliteConnection::error(int rc, bool was_in_transaction) const {
    return DatabaseError(rc & 0xff, sqlite3_extended_errcode(db_), sqlite3_errmsg(db_),
                         was_in_transaction && !in_transaction());
}

StatementReset::~StatementReset() {
    // The result is ignored because a reset only repeats the failure of the last step. It leaves
    // bindings in place, so they are cleared separately, dropping pointers into the caller's
    // texts.
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

}  // namespace vardant
