/*
 * Gives tests their own SQLite connection for running SQL and reading results as plain text. The
 * constructor opens the handle and the destructor closes it. Failed statements become
 * std::runtime_error; scalar() builds on rows(), and count() on scalar().
 */
#include "tests/core/database/sqlite_observer.h"

#include <sqlite3.h>

#include <stdexcept>

namespace vardant::test {

SqliteObserver::SqliteObserver(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // The message belongs to the handle, so it is copied before the close. The close is needed
        // here because a constructor that throws gets no destructor call.
        const std::string message = sqlite3_errmsg(db_);
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + path.string() + ": " + message);
    }
}

SqliteObserver::~SqliteObserver() { sqlite3_close_v2(db_); }

void SqliteObserver::exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

std::vector<std::string> SqliteObserver::rows(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
    std::vector<std::string> result;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        std::string row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (column > 0) row += '|';
            // A null pointer stands for SQL NULL; an empty string has a valid pointer and adds
            // nothing to the row.
            const auto* text = sqlite3_column_text(statement, column);
            row += text ? reinterpret_cast<const char*>(text) : "NULL";
        }
        result.push_back(row);
    }
    // The message is taken before finalizing, and `rc` is tested afterwards, so the statement is
    // released on success and failure alike.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw std::runtime_error(message);
    return result;
}

std::string SqliteObserver::scalar(const std::string& sql) {
    const auto result = rows(sql);
    // Cuts at the first separator: "a|b" gives "a", and a row without one is returned whole.
    return result.empty() ? std::string() : result.front().substr(0, result.front().find('|'));
}

int64_t SqliteObserver::count(const std::string& table) {
    return std::stoll(scalar("SELECT count(*) FROM " + table));
}

void SqliteObserver::set_busy_timeout(std::chrono::milliseconds timeout) {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
}

}  // namespace vardant::test
