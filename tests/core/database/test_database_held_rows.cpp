// Skill gains and combat events of a batch wait and go in as statements of
// many rows. Nothing of that may show: every operation and every commit sees
// the rows in the order they came, a row that must fail fails at its own
// insert, and a batch rolled back elsewhere reaches its owner.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "client/core/thread.h"
#include "tests/core/database/database_fixture.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;
constexpr const char* kHeldRowTime = "2024-05-01 12:00:00";
constexpr int kConstraintCode = 19;  // SQLITE_CONSTRAINT

class DatabaseHeldRowsTest : public DatabaseTest {
protected:
    // Every chat table, ids included, as the observer reads it.
    Rows chat_tables() {
        Rows all;
        for (const char* sql : {"SELECT 'skill', * FROM skill_gains ORDER BY id",
                                "SELECT 'combat', * FROM combat_events ORDER BY id",
                                "SELECT 'group', * FROM loot_groups ORDER BY id",
                                "SELECT 'item', * FROM loot_items ORDER BY id",
                                "SELECT 'enhancer', * FROM enhancer_breaks ORDER BY id",
                                "SELECT 'tier', * FROM tier_increases ORDER BY id",
                                "SELECT 'seq', * FROM sqlite_sequence ORDER BY name"}) {
            for (auto& row : observer().rows(sql)) all.push_back(std::move(row));
        }
        return all;
    }

    // A mix as the chat handlers write it: long runs of combat and skill rows
    // (more than one statement and more than the held capacity, so the
    // writer takes some), broken by loot groups (one without items),
    // enhancer breaks and tier increases, optional values both ways.
    static void write_mix(Database& db) {
        for (int i = 0; i < 700; ++i) {
            const std::string n = std::to_string(i);
            db.insert_combat_event(kHeldRowTime, i % 3 == 0 ? "damage_taken" : "damage_dealt",
                                   i % 7 == 0 ? std::nullopt : std::optional<double>(i * 0.5),
                                   i % 50 == 0 ? std::optional<std::string>("s" + n) : std::nullopt);
            if (i % 2 == 0) db.insert_skill_gain(kHeldRowTime, "Skill " + n, 0.01 * i, i % 4 == 0);
            if (i % 37 == 0) {
                std::vector<LootLine> items;
                for (int k = 0; k < i % 5; ++k) items.push_back({"Shrapnel " + n, 10 + k, 0.1 * k});
                db.store_loot_group(kHeldRowTime, 1.5, items);
            }
            if (i % 101 == 0) db.insert_tier_increase(kHeldRowTime, "Rifle " + n, 1.5);
            if (i % 90 == 0) db.insert_enhancer_break(kHeldRowTime, "Damage Enhancer " + n, "Rifle", 7, 0.8);
        }
    }
};

TEST_F(DatabaseHeldRowsTest, ABatchStoresTheSameRowsAndIdsAsSingleWrites) {
    write_mix(db());
    const Rows direct = chat_tables();
    ASSERT_EQ(direct.size(), 700u + 350 + 19 + 37 + 8 + 7 + 6);

    reopen();
    db().begin_batch();
    write_mix(db());
    // Nothing commits before the batch does.
    EXPECT_EQ(observer().count("combat_events"), 0);
    db().end_batch();
    EXPECT_EQ(chat_tables(), direct);
}

TEST_F(DatabaseHeldRowsTest, OperationsInsideTheBatchSeeEveryRowSoFar) {
    db().begin_batch();
    for (int i = 0; i < 10; ++i) {
        db().insert_combat_event(kHeldRowTime, "damage_dealt", i);
        db().insert_skill_gain(kHeldRowTime, "Rifle", 1, false);
        const auto counted = db().run(CommitRule::none, [](DatabaseUnit& unit) {
            return unit.query_one(
                "SELECT (SELECT count(*) FROM combat_events) || ' ' || (SELECT count(*) FROM skill_gains) AS "
                "n");
        });
        EXPECT_EQ((*counted)["n"], std::to_string(i + 1) + " " + std::to_string(i + 1));
    }
    // The hook of a commit sees them too, so a position it writes agrees with the rows.
    int64_t counted_by_hook = -1;
    db().set_before_commit_hook([&](DatabaseUnit& unit) {
        counted_by_hook = (*unit.query_one("SELECT count(*) AS n FROM combat_events"))["n"].get<int64_t>();
    });
    db().insert_combat_event(kHeldRowTime, "damage_dealt", 99);
    db().end_batch();
    EXPECT_EQ(counted_by_hook, 11);
    EXPECT_EQ(observer().count("combat_events"), 11);
}

// Rows handed to the writer and rows still filling are all seen by an
// operation of another thread, in order.
TEST_F(DatabaseHeldRowsTest, AnotherThreadSeesEveryRowOfTheOwnerSoFar) {
    db().begin_batch();
    for (int i = 0; i < 1000; ++i) db().insert_combat_event(kHeldRowTime, "damage_dealt", i);
    std::vector<Json> seen;
    start_thread("reader", [&] {
        seen = db().run(CommitRule::none, [](DatabaseUnit& unit) {
            return unit.query("SELECT amount FROM combat_events ORDER BY id");
        });
    }).join();
    ASSERT_EQ(seen.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(seen[i]["amount"], i);
    db().end_batch();
}

// Rows that SQLite must refuse are refused at their own insert, as outside a
// batch: a NaN amount in a NOT NULL column, and any row of a table with a
// trigger, which may refuse it.
TEST_F(DatabaseHeldRowsTest, ARowThatMustFailFailsAtItsOwnInsert) {
    observer().exec(
        "CREATE TRIGGER f BEFORE INSERT ON combat_events WHEN NEW.event_type = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    db().begin_batch();
    db().insert_skill_gain(kHeldRowTime, "Rifle", 1, false);
    db().insert_combat_event(kHeldRowTime, "damage_dealt", 1);
    const DatabaseError nan = failure_of([&] {
        db().insert_skill_gain(kHeldRowTime, "Rifle", std::numeric_limits<double>::quiet_NaN(), false);
    });
    EXPECT_EQ(nan.code(), kConstraintCode);
    EXPECT_FALSE(nan.rolled_back());
    const DatabaseError triggered = failure_of([&] { db().insert_combat_event(kHeldRowTime, "bad", 1); });
    EXPECT_STREQ(triggered.what(), "injected");
    db().insert_skill_gain(kHeldRowTime, "Pistol", 2, false);
    db().insert_combat_event(kHeldRowTime, "damage_taken", 2);
    db().end_batch();
    EXPECT_EQ(observer().rows("SELECT skill_name FROM skill_gains ORDER BY id"), (Rows{"Rifle", "Pistol"}));
    EXPECT_EQ(observer().rows("SELECT event_type FROM combat_events ORDER BY id"),
              (Rows{"damage_dealt", "damage_taken"}));
}

// Another thread's operation ends in a rollback of the batch's transaction
// (as a full disk may) while the owner's rows wait: they are gone with it, and
// the owner's next operation says so instead of carrying on as if stored.
TEST_F(DatabaseHeldRowsTest, ARollbackInAnotherThreadReachesTheBatchOwner) {
    observer().exec(
        "CREATE TRIGGER f BEFORE INSERT ON tier_increases WHEN NEW.item_name = 'bad' "
        "BEGIN SELECT RAISE(ROLLBACK, 'injected'); END");
    db().begin_batch();
    db().insert_tier_increase(kHeldRowTime, "first", 1);
    for (int i = 0; i < 5; ++i) db().insert_combat_event(kHeldRowTime, "damage_dealt", i);

    bool rolled_back_elsewhere = false;
    start_thread("other", [&] {
        try {
            db().insert_tier_increase(kHeldRowTime, "bad", 1);
        } catch (const DatabaseError& error) {
            rolled_back_elsewhere = error.rolled_back();
        }
    }).join();
    ASSERT_TRUE(rolled_back_elsewhere);

    const DatabaseError loss = failure_of([&] { db().insert_combat_event(kHeldRowTime, "damage_dealt", 5); });
    EXPECT_TRUE(loss.rolled_back());
    // Told once; the owner goes on and the batch holds only what came after.
    db().insert_combat_event(kHeldRowTime, "damage_dealt", 6);
    db().end_batch();
    EXPECT_EQ(observer().rows("SELECT amount FROM combat_events"), (Rows{"6.0"}));
    EXPECT_EQ(observer().count("tier_increases"), 0);
}

// The disk fills while held rows are written, on the writer thread or by an
// operation: whatever SQLite kept is stored once, whatever it refused stays
// held and goes in once there is room, each failure reaches the owner, and
// the owner never waits for good. Every insert that returned is stored once
// and in order, unless a rollback reported to the owner took it back.
class HeldRowsOnAFullDisk : public DatabaseHeldRowsTest {
protected:
    void SetUp() override {
        DatabaseHeldRowsTest::SetUp();
        db().begin_batch();
        db().insert_tier_increase(kHeldRowTime, "open", 1);
        // A fresh file has a page per table and index; the rest hold some of the rows below.
        ASSERT_LT(std::stoll(observer().scalar("PRAGMA page_count")), 60);
        db().run_single_chat_write([](DatabaseUnit& unit) { unit.query("PRAGMA max_page_count = 70"); });
    }

    // One operation of the owner's; `name` is expected in `table` when it returned.
    void attempt(const std::string& table, const std::string& name, const std::function<void()>& operation) {
        try {
            operation();
            if (!table.empty()) expected_[table].push_back(name);
        } catch (const DatabaseError& error) {
            ++failures_;
            if (error.rolled_back()) expected_.clear();
        }
    }

    // Room again, without writing the held rows first; a failure not yet
    // heard of may come first, at this operation.
    void make_room() {
        bool done = false;
        for (int tries = 0; tries < 2 && !done; ++tries) {
            attempt("", "", [&] {
                db().run_single_chat_write(
                    [](DatabaseUnit& unit) { unit.query("PRAGMA max_page_count = 1000000"); });
                done = true;
            });
        }
        ASSERT_TRUE(done);
    }

    std::map<std::string, Rows> expected_;
    int failures_ = 0;
};

TEST_F(HeldRowsOnAFullDisk, SkillGainsAreStoredOnceOrReportedLost) {
    const std::string name(400, 'x');
    for (int i = 0; i < 2000; ++i) {
        attempt("skill", name + std::to_string(i),
                [&] { db().insert_skill_gain(kHeldRowTime, name + std::to_string(i), 1, false); });
    }
    // A read of the owner's writes what is still held, if nothing did yet.
    attempt("", "", [&] { db().run(CommitRule::none, [](DatabaseUnit& unit) { unit.query("SELECT 1"); }); });
    ASSERT_GT(failures_, 0);
    make_room();
    db().end_batch();
    EXPECT_EQ(observer().rows("SELECT skill_name FROM skill_gains ORDER BY id"), expected_["skill"]);
}

TEST_F(HeldRowsOnAFullDisk, LootGroupsAndLaterRowsNeverStallTheOwner) {
    const std::string filler(300, 'x');
    for (int i = 0; i < 3000 && failures_ == 0; ++i) {
        const std::string name = "group " + std::to_string(i);
        attempt("group", name, [&] {
            db().store_loot_group(kHeldRowTime, 1, {{name + filler, 1, 1}, {name, 2, 1}});
        });
    }
    ASSERT_GT(failures_, 0);
    // More rows than the held capacity while the disk stays full.
    for (int i = 0; i < 6000; ++i) {
        const std::string name = "hit " + std::to_string(i);
        attempt("combat", name, [&] { db().insert_combat_event(kHeldRowTime, name); });
    }
    make_room();
    attempt("combat", "last", [&] { db().insert_combat_event(kHeldRowTime, "last"); });
    db().end_batch();

    EXPECT_EQ(observer().rows("SELECT i.item_name FROM loot_items i JOIN loot_groups g ON g.id = i.group_id "
                              "WHERE i.quantity = 2 ORDER BY g.id"),
              expected_["group"]);
    EXPECT_EQ(observer().scalar("SELECT count(*) FROM loot_items"),
              std::to_string(2 * expected_["group"].size()));
    EXPECT_EQ(observer().rows("SELECT event_type FROM combat_events ORDER BY id"), expected_["combat"]);
}

// The batch is rolled back in another thread's operation while the owner's
// rows wait. Until the owner has heard of it, the position it shares is
// ahead of what is stored, so a commit made meanwhile writes no position.
TEST_F(DatabaseHeldRowsTest, NoPositionIsCommittedUntilTheOwnerHearsOfALostBatch) {
    int positions = 0;  // guarded by the database's lock
    db().set_before_commit_hook([&](DatabaseUnit& unit) {
        ++positions;
        Database::save_parser_state(unit, "/chat.log", positions, positions);
    });
    db().begin_batch();
    db().insert_tier_increase(kHeldRowTime, "open", 1);
    ASSERT_LT(std::stoll(observer().scalar("PRAGMA page_count")), 60);
    db().run_single_chat_write([](DatabaseUnit& unit) { unit.query("PRAGMA max_page_count = 70"); });
    const std::string filler(2000, 'x');
    for (int i = 0; i < 100; ++i) db().insert_combat_event(kHeldRowTime, filler + std::to_string(i));

    // Another thread commits: its operation writes the held rows first (or
    // the writer thread did), the disk is full, the batch is gone; a second
    // try commits that thread's own row.
    bool committed = false;
    start_thread("other", [&] {
        for (int attempt = 0; attempt < 2 && !committed; ++attempt) {
            try {
                db().save_pending_ingestion("trade", {Json{{"attempt", attempt}}});
                committed = true;
            } catch (const DatabaseError&) {
            }
        }
    }).join();
    ASSERT_TRUE(committed);
    EXPECT_EQ(observer().count("pending_ingestion"), 1);
    EXPECT_EQ(observer().count("parser_state"), 0);
    EXPECT_EQ(observer().count("combat_events"), 0);

    const DatabaseError loss = failure_of([&] { db().insert_combat_event(kHeldRowTime, "after"); });
    EXPECT_TRUE(loss.rolled_back());
    db().run_single_chat_write([](DatabaseUnit& unit) { unit.query("PRAGMA max_page_count = 1000000"); });
    db().insert_combat_event(kHeldRowTime, "again");
    db().end_batch();
    EXPECT_EQ(observer().rows("SELECT event_type FROM combat_events"), (Rows{"again"}));
    EXPECT_EQ(observer().count("parser_state"), 1);
}

}  // namespace
}  // namespace vardant::test
