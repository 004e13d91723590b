// Operations written the way a later subsystem's folder writes them: free
// functions on Database::run, their SQL literals of their own source, their
// values bound. They get the commit rules and the lock of the members.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/thread.h"
#include "tests/core/database/database_fixture.h"

namespace vardant::markups {

void set_markup(Database& db, std::string_view item, double value) {
    db.run(CommitRule::automatic, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO custom_item_markups (item_name, markup_value, updated_at) VALUES (?, ?, ?) "
            "ON CONFLICT(item_name) DO UPDATE SET markup_value = excluded.markup_value",
            {item, value, "2024-05-01T12:00:00"});
    });
}

std::optional<double> markup_of(Database& db, std::string_view item) {
    return db.run(CommitRule::none, [&](DatabaseUnit& unit) -> std::optional<double> {
        const auto row =
            unit.query_one("SELECT markup_value FROM custom_item_markups WHERE item_name = ?", {item});
        if (!row) return std::nullopt;
        return (*row)["markup_value"].get<double>();
    });
}

// Read, then write: only right when no other operation runs in between.
void raise_markup(Database& db, std::string_view item, double by) {
    db.run(CommitRule::automatic, [&](DatabaseUnit& unit) {
        const auto row =
            unit.query_one("SELECT markup_value FROM custom_item_markups WHERE item_name = ?", {item});
        const double now = row ? (*row)["markup_value"].get<double>() : 0.0;
        unit.execute("UPDATE custom_item_markups SET markup_value = ? WHERE item_name = ?", {now + by, item});
    });
}

// The second statement breaks NOT NULL.
void set_two_markups_badly(Database& db) {
    db.run(CommitRule::always, [&](DatabaseUnit& unit) {
        unit.execute(
            "INSERT INTO custom_item_markups (item_name, markup_value, updated_at) VALUES ('first', 1, 't')");
        unit.execute(
            "INSERT INTO custom_item_markups (item_name, markup_value, updated_at) VALUES ('second', 2, "
            "NULL)");
    });
}

}  // namespace vardant::markups

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;

class DatabaseFreeOperationsTest : public DatabaseTest {
protected:
    // The plain type: nothing of the test subclass is needed.
    Database& plain() { return db(); }
};

TEST_F(DatabaseFreeOperationsTest, CommitWhenTheMembersWould) {
    markups::set_markup(plain(), "Ammo", 101.5);
    EXPECT_EQ(observer().rows("SELECT item_name, markup_value FROM custom_item_markups"),
              (Rows{"Ammo|101.5"}));
    EXPECT_EQ(markups::markup_of(plain(), "Ammo"), 101.5);
    EXPECT_EQ(markups::markup_of(plain(), "Oil"), std::nullopt);

    // In batch mode the automatic rule waits for the end of the batch.
    plain().begin_batch();
    markups::set_markup(plain(), "Ammo", 102);
    plain().insert_tier_increase("t", "Opalo", 1);
    EXPECT_EQ(observer().rows("SELECT markup_value FROM custom_item_markups"), (Rows{"101.5"}));
    EXPECT_EQ(markups::markup_of(plain(), "Ammo"), 102);
    plain().end_batch();
    EXPECT_EQ(observer().rows("SELECT markup_value FROM custom_item_markups"), (Rows{"102.0"}));
    EXPECT_EQ(observer().count("tier_increases"), 1);
}

TEST_F(DatabaseFreeOperationsTest, AFailingStatementTakesBackOnlyItsOwnOperation) {
    plain().begin_batch();
    plain().insert_tier_increase("t", "Opalo", 1);
    EXPECT_THROW(markups::set_two_markups_badly(plain()), DatabaseError);
    plain().end_batch();
    EXPECT_EQ(observer().count("custom_item_markups"), 0);
    EXPECT_EQ(observer().count("tier_increases"), 1);

    plain().close();
    EXPECT_THROW(markups::set_markup(plain(), "Ammo", 1), DatabaseError);
    EXPECT_THROW(markups::markup_of(plain(), "Ammo"), DatabaseError);
}

TEST_F(DatabaseFreeOperationsTest, HoldsTheOneLockForItsWholeBody) {
    markups::set_markup(plain(), "Ammo", 0);
    constexpr int kThreads = 4;
    constexpr int kRaises = 200;
    std::vector<ThreadHandle> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(start_thread("raise-" + std::to_string(t), [this] {
            for (int i = 0; i < kRaises; ++i) {
                markups::raise_markup(plain(), "Ammo", 1);
                plain().insert_skill_gain("t", "Rifle", 0.1, false);
            }
        }));
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(markups::markup_of(plain(), "Ammo"), kThreads * kRaises);
    EXPECT_EQ(observer().count("skill_gains"), kThreads * kRaises);
}

}  // namespace
}  // namespace vardant::test
