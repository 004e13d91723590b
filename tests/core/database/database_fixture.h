#pragma once
// A fresh database file per test, a second connection observing it, a fake
// clock and a HOME of the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "client/core/database/database.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

// Opens up the single-write and chat-write entries for test-only operations.
class TestDatabase : public Database {
public:
    using Database::Database;
    using Database::run_single_chat_write;
    using Database::run_single_write;
};

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { reopen(); }

    // A new database and observer on a new file.
    void reopen(std::chrono::milliseconds busy_timeout = std::chrono::milliseconds(5000)) {
        observer_.reset();
        db_.reset();
        dir_ = std::make_unique<TempDir>();
        path_ = dir_->path() / "vardant.db";
        db_ = std::make_unique<TestDatabase>(path_, DatabaseOptions{busy_timeout, &clock_});
        observer_ = std::make_unique<SqliteObserver>(path_);
    }

    // The failure of `operation`, which must raise.
    static DatabaseError failure_of(const std::function<void()>& operation) {
        try {
            operation();
        } catch (const DatabaseError& error) {
            return error;
        }
        ADD_FAILURE() << "no DatabaseError";
        return DatabaseError(0, "none");
    }

    TestDatabase& db() { return *db_; }
    SqliteObserver& observer() { return *observer_; }

    ScopedHome home_;
    FakeClock clock_;
    std::unique_ptr<TempDir> dir_;
    std::filesystem::path path_;
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<SqliteObserver> observer_;
};

}  // namespace vardant::test
