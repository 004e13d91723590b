// Real failures from a second connection (a trigger that raises, a held write
// lock) and misuse (after close, nested operations): every operation is
// all-or-nothing and every failure arrives as a truthful DatabaseError.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "tests/core/database/database_fixture.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;
using namespace std::chrono_literals;
// Rows and the items that later name them for deletion share this time, so the two agree on it.
constexpr const char* kFailureTime = "2024-05-01T12:00:00";
constexpr int kConstraint = 19;  // SQLITE_CONSTRAINT
constexpr int kBusy = 5;         // SQLITE_BUSY

using DatabaseFailuresTest = DatabaseTest;

TEST_F(DatabaseFailuresTest, AFailedLootGroupLeavesNoGroupWhileTheBatchKeepsItsRows) {
    // A trigger is part of the file's schema, so one created through the observer also fires for
    // writes of db(). RAISE(ABORT) undoes just the failing statement and leaves the transaction
    // open; the loot_groups row written before it has to be taken back by the operation itself.
    observer().exec(
        "CREATE TRIGGER f BEFORE INSERT ON loot_items BEGIN SELECT RAISE(ABORT, 'injected'); END");
    db().begin_batch();
    db().insert_skill_gain(kFailureTime, "Bravado", 0.5, false);
    db().insert_combat_event(kFailureTime, "damage_dealt", 10);
    const DatabaseError error = failure_of([&] {
        db().insert_loot_group(kFailureTime, 1, {{"Shrapnel", 100, 1}});
    });
    EXPECT_STREQ(error.what(), "injected");
    // The primary result code is expected, not the extended one: SQLite reports a trigger's RAISE
    // as 1811, whose low byte is 19.
    EXPECT_EQ(error.code(), kConstraint);
    EXPECT_FALSE(error.rolled_back());
    // The batch is committed first, because the observer can't see its rows before that.
    db().end_batch();
    EXPECT_EQ(observer().count("loot_groups"), 0);
    EXPECT_EQ(observer().count("skill_gains"), 1);
    EXPECT_EQ(observer().count("combat_events"), 1);
}

// A statement after the first one fails: the operation's earlier statements
// are taken back, in batch mode and out of it.
TEST_F(DatabaseFailuresTest, MultiStatementOperationsAreAllOrNothing) {
    // `seed` fills a new database, `trigger` is then installed, and `operation` must raise.
    // `observed` is read through the second connection, and `expected` is the state that the seed
    // left behind.
    struct Case {
        const char* name;
        const char* trigger;
        std::function<void(Database&)> seed;
        std::function<void(Database&)> operation;
        const char* observed;
        Rows expected;
    };
    // Gives the delete cases two globals, two trade messages and one loot group. The names A and B
    // let a trigger refuse the second row while the first is deleted normally.
    auto staged = [](Database& db) {
        db.insert_global(kFailureTime, "kill", "A", "Atrox", 1, "PED");
        db.insert_global(kFailureTime, "kill", "B", "Atrox", 2, "PED");
        db.insert_trade_message(kFailureTime, "#c", "A", "m");
        db.insert_trade_message(kFailureTime, "#c", "B", "m");
        db.insert_loot_group(kFailureTime, 1, {{"Shrapnel", 100, 1}});
    };
    // Builds the JSON form of a staged global. The value has to agree with the staged one, 1 for A
    // and 2 for B.
    auto item = [](const char* player, double value) {
        return Json{{"timestamp", kFailureTime},
                    {"type", "kill"},
                    {"player", player},
                    {"target", "Atrox"},
                    {"value", value}};
    };
    auto trade = [](const char* username) {
        return Json{{"timestamp", kFailureTime}, {"channel", "#c"}, {"username", username}, {"message", "m"}};
    };
    // The triggers let earlier statements through and fail a later one, since a failure in the
    // first would leave nothing to take back. When clearing stops at `globals`, the expected "1 2"
    // means that the loot group deleted before it has returned and both globals remain.
    const Case cases[] = {
        {"insert_loot_group, second item",
         "CREATE TRIGGER f BEFORE INSERT ON loot_items WHEN NEW.item_name = 'bad' "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [](Database&) {},
         [](Database& db) {
             // The group and the Shrapnel item are already written when "bad" raises. The expected
             // "0 0" requires both to be gone.
             db.insert_loot_group(kFailureTime, 2, {{"Shrapnel", 100, 1}, {"bad", 1, 1}});
         },
         "SELECT (SELECT count(*) FROM loot_groups) || ' ' || (SELECT count(*) FROM loot_items)",
         {"0 0"}},
        {"save_pending_ingestion, second insert",
         "CREATE TRIGGER f BEFORE INSERT ON pending_ingestion WHEN NEW.data LIKE '%bad%' "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END",
         [](Database& db) {
             db.save_pending_ingestion("global", {Json{{"queued", 1}}, Json{{"queued", 2}}});
         },
         [](Database& db) {
             // The row for "new" goes in before "bad" raises. Afterwards the queue must hold the
             // seeded 1 and 2 and no trace of "new".
             db.save_pending_ingestion("global", {Json{{"new", 1}}, Json{{"bad", 1}}});
         },
         "SELECT data FROM pending_ingestion ORDER BY id",
         {R"({"queued":1})", R"({"queued":2})"}},
        {"clear_parsed_data, fourteenth table",
         "CREATE TRIGGER f BEFORE DELETE ON globals BEGIN SELECT RAISE(ABORT, 'injected'); END",
         staged,
         [](Database& db) { db.clear_parsed_data(); },
         "SELECT (SELECT count(*) FROM loot_groups) || ' ' || (SELECT count(*) FROM globals)",
         {"1 2"}},
        {"delete_ingested_globals, second item",
         "CREATE TRIGGER f BEFORE DELETE ON globals WHEN OLD.player_name = 'B' "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END",
         staged,
         [=](Database& db) {
             // A is deleted first and then B raises; finding both players afterwards shows that
             // the first deletion was undone.
             db.delete_ingested_globals({item("A", 1), item("B", 2)});
         },
         "SELECT player_name FROM globals ORDER BY id",
         {"A", "B"}},
        {"delete_ingested_trades, second item",
         "CREATE TRIGGER f BEFORE DELETE ON trade_messages WHEN OLD.username = 'B' "
         "BEGIN SELECT RAISE(ABORT, 'injected'); END",
         staged,
         [=](Database& db) {
             db.delete_ingested_trades({trade("A"), trade("B")});
         },
         "SELECT username FROM trade_messages ORDER BY id",
         {"A", "B"}},
    };
    for (const Case& c : cases) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (batch ? " in batch mode" : ""));
            // A new file per run removes the trigger and the rows of the run before it. Seeding
            // comes ahead of the trigger, so the trigger can act on nothing but the operation
            // under test.
            reopen();
            c.seed(db());
            observer().exec(c.trigger);
            if (batch) {
                db().begin_batch();
                // This row belongs to the batch and not to the failing operation. It must survive,
                // which shows that the undo goes back to the start of the operation and no
                // further.
                db().insert_tier_increase(kFailureTime, "pending", 1);
            }
            EXPECT_STREQ(failure_of([&] { c.operation(db()); }).what(), "injected");
            // Without this commit the observer would still see the state from before the batch,
            // and the count of 1 below would fail.
            if (batch) db().end_batch();
            EXPECT_EQ(observer().rows(c.observed), c.expected);
            EXPECT_EQ(observer().count("tier_increases"), batch ? 1 : 0);
        }
    }
}

TEST_F(DatabaseFailuresTest, ALockHeldByAnotherProcessArrivesAsBusy) {
    // The short timeout makes the blocked insert give up after about 20 ms instead of the
    // fixture's default of 5000 ms.
    reopen(20ms);
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in batch mode" : "outside batch mode");
        if (batch) db().begin_batch();
        // BEGIN IMMEDIATE takes the write lock without writing anything. It succeeds even after
        // begin_batch(), so an empty batch holds no write lock yet, and the insert is the first to
        // meet the conflict.
        observer().exec("BEGIN IMMEDIATE");
        const DatabaseError error =
            failure_of([&] { db().insert_skill_gain(kFailureTime, "Bravado", 1, false); });
        EXPECT_EQ(error.code(), kBusy);
        EXPECT_FALSE(error.rolled_back());
        // Once the lock is released, the same insert must succeed on the same connection, and in
        // the second round within the same batch. One row per round gives the 2 counted at the
        // end.
        observer().exec("ROLLBACK");
        db().insert_skill_gain(kFailureTime, "Bravado", 1, false);
        if (batch) db().end_batch();
    }
    EXPECT_EQ(observer().count("skill_gains"), 2);
}

// RAISE(ROLLBACK) makes SQLite roll the whole transaction back, as a full disk
// or an I/O error may: the batch's earlier writes are gone, and the error says so.
TEST_F(DatabaseFailuresTest, ATransactionRolledBackBySqliteIsReported) {
    observer().exec(
        "CREATE TRIGGER f BEFORE INSERT ON tier_increases WHEN NEW.item_name = 'bad' "
        "BEGIN SELECT RAISE(ROLLBACK, 'injected'); END");
    db().begin_batch();
    db().insert_skill_gain(kFailureTime, "Bravado", 1, false);
    const DatabaseError error = failure_of([&] { db().insert_tier_increase(kFailureTime, "bad", 1); });
    EXPECT_TRUE(error.rolled_back());
    // The batch stays usable after the rollback: this row is written and then committed by
    // end_batch() without a new begin_batch(). The skill gain from before the failure does not
    // come back.
    db().insert_tier_increase(kFailureTime, "good", 1);
    db().end_batch();
    EXPECT_EQ(observer().count("skill_gains"), 0);
    EXPECT_EQ(observer().rows("SELECT item_name FROM tier_increases"), (Rows{"good"}));
}

TEST_F(DatabaseFailuresTest, EveryOperationAfterCloseRaises) {
    // Closing twice must not raise; the second call finds the database already closed.
    db().close();
    db().close();
    EXPECT_TRUE(db().is_closed());
    // Several entries pass empty lists. They must raise as well, so the closed check has to come
    // before a shortcut for having nothing to do.
    const std::vector<std::function<void(Database&)>> operations = {
        [](Database& db) { db.end_batch(); },
        [](Database& db) { db.get_parser_state("/chat.log"); },
        [](Database& db) { db.save_parser_state("/chat.log", 1, 1); },
        [](Database& db) { db.save_pending_ingestion("global", {}); },
        [](Database& db) { db.load_pending_ingestion("global"); },
        [](Database& db) { db.clear_pending_ingestion("global"); },
        [](Database& db) { db.insert_skill_gain(kFailureTime, "Bravado", 1, false); },
        [](Database& db) { db.insert_combat_event(kFailureTime, "damage_dealt", 1); },
        [](Database& db) { db.insert_loot_group(kFailureTime, 1, {}); },
        [](Database& db) { db.insert_enhancer_break(kFailureTime, "E", "I", 1, 1); },
        [](Database& db) { db.insert_tier_increase(kFailureTime, "I", 1); },
        [](Database& db) { db.insert_global(kFailureTime, "kill", "A", "Atrox", 1, "PED"); },
        [](Database& db) { db.insert_trade_message(kFailureTime, "#c", "u", "m"); },
        [](Database& db) { db.get_all_globals(); },
        [](Database& db) { db.get_all_trades(); },
        [](Database& db) { db.get_recent_globals(); },
        [](Database& db) { db.delete_ingested_globals({}); },
        [](Database& db) { db.delete_ingested_trades({}); },
        [](Database& db) { db.insert_skill_snapshot(kFailureTime, "Rifle", "Expert", 1, 1, "Combat"); },
        [](Database& db) { db.save_pending_inventory_import(Json::array(), Json::array(), 0); },
        [](Database& db) { db.get_pending_inventory_imports(); },
        [](Database& db) { db.mark_pending_inventory_synced(1); },
        [](Database& db) { db.discard_pending_inventory_imports(); },
        [](Database& db) { db.clear_parsed_data(); },
    };
    for (std::size_t i = 0; i < operations.size(); ++i) {
        // The number is the position in the list above, counted from 0, and identifies the entry
        // that failed.
        SCOPED_TRACE("operation " + std::to_string(i));
        EXPECT_STREQ(failure_of([&] { operations[i](db()); }).what(), "database is closed");
    }
}

// A thread still writing while another closes (an uploader stop overlapping a
// send): each operation either completes or raises; none touches a freed handle.
TEST_F(DatabaseFailuresTest, CloseDuringOperationsOfAnotherThread) {
    // Both values are written by the writer thread and read by the test thread, hence the atomics.
    std::atomic<int> written{0};
    std::atomic<bool> saw_closed{false};
    ThreadHandle writer = start_thread("db-writer", [&] {
        try {
            // The loop has no exit of its own and ends when an insert raises. The counter moves
            // after the insert has returned, so it counts completed inserts and leaves out the one
            // that failed.
            for (;;) {
                db().insert_skill_gain(kFailureTime, "Bravado", 1, false);
                ++written;
            }
        } catch (const DatabaseError& error) {
            // A DatabaseError with another text leaves the flag false, so a failure for a
            // different reason does not pass as a clean stop.
            saw_closed = std::string(error.what()) == "database is closed";
        }
    });
    // Waiting for 20 inserts makes sure that the writer is in full swing when close() arrives, not
    // still starting up.
    ASSERT_TRUE(wait_until([&] { return written.load() >= 20; }));
    db().close();
    // The join comes before the checks, so the counter and the flag are final. Equal numbers then
    // mean that a completed insert was stored and the one that raised left no row.
    writer.join();
    EXPECT_TRUE(saw_closed.load());
    EXPECT_EQ(observer().count("skill_gains"), written.load());
}

TEST_F(DatabaseFailuresTest, NestedUseOnTheSameThreadRaisesInsteadOfHanging) {
    // The outer insert has already run when the inner call raises. The exception passes through
    // run(), which must take the outer row back; the count of 0 for tier_increases at the end
    // confirms this.
    const DatabaseError nested = failure_of([&] {
        db().run(CommitRule::automatic, [&](DatabaseUnit& unit) {
            unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES ('t', 'outer', 1)");
            db().insert_tier_increase(kFailureTime, "inner", 1);
        });
    });
    EXPECT_NE(std::string(nested.what()).find("inside another operation"), std::string::npos);
    // close() counts as a nested operation too and must raise, even in a unit that commits
    // nothing. The is_closed() check below shows that it had no effect.
    EXPECT_THROW(db().run(CommitRule::none, [&](DatabaseUnit&) { db().close(); }), DatabaseError);

    // A hook must write through its unit; an operation called from it raises
    // and takes its commit back.
    db().set_before_commit_hook([&](DatabaseUnit&) { db().save_parser_state("/chat.log", 1, 1); });
    // The insert itself is valid and fails because of the hook that runs before its commit. Its
    // row must not be stored, or the final count would be 2 instead of 1.
    EXPECT_THROW(db().insert_skill_gain(kFailureTime, "Bravado", 1, false), DatabaseError);
    // The hook has to go, or it would make the last insert raise too.
    db().set_before_commit_hook(nullptr);

    EXPECT_FALSE(db().is_closed());
    // An ordinary insert must work again on this thread, which shows that the refused calls left
    // no operation marked as running.
    db().insert_skill_gain(kFailureTime, "Bravado", 1, false);
    EXPECT_EQ(observer().count("tier_increases"), 0);
    EXPECT_EQ(observer().count("parser_state"), 0);
    EXPECT_EQ(observer().count("skill_gains"), 1);
}

}  // namespace
}  // namespace vardant::test
