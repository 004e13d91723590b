// The unit-of-work API that operation files are written with: rows, the
// column-update whitelist, all-or-nothing operations, the before-commit hook.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/core/database/database_fixture.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;

// SQL text cannot come from data.
static_assert(!std::is_constructible_v<SqlText, const std::string&>);
static_assert(!std::is_constructible_v<SqlText, const char*>);
static_assert(!std::is_constructible_v<SqlText, std::string_view>);

class DatabaseInternalTest : public DatabaseTest {
protected:
    void add_encounter() {
        db().run(CommitRule::automatic, [](DatabaseUnit& unit) {
            unit.execute("INSERT INTO hunt_sessions (id, start_time) VALUES ('s', '2024-05-01T12:00:00')");
            unit.execute(
                "INSERT INTO mob_encounters (id, session_id, mob_name, mob_name_source, start_time) "
                "VALUES ('e', 's', 'Atrox', 'ocr', '2024-05-01T12:00:05')");
        });
    }
    // A test-only operation in the shape of the hunt operations.
    void update_encounter(const std::vector<ColumnValue>& values) {
        db().run(CommitRule::automatic,
                 [&](DatabaseUnit& unit) { unit.update_columns("mob_encounters", "id", "e", values); });
    }
};

TEST_F(DatabaseInternalTest, RowsHoldEveryColumnInTableOrderWithTheirTypes) {
    add_encounter();
    const auto rows = db().run(CommitRule::none, [](DatabaseUnit& unit) {
        return unit.select_rows("mob_encounters", "WHERE id = ?", {"e"});
    });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(
        write_json(rows[0]),
        R"({"id":"e","session_id":"s","hunt_id":null,"mob_name":"Atrox","mob_name_source":"ocr",)"
        R"("start_time":"2024-05-01T12:00:05","end_time":null,"damage_dealt":0.0,"damage_taken":0.0,)"
        R"("heals_received":0.0,"loot_total_ped":0.0,"shots_fired":0,"critical_hits":0,"cost":0.0,)"
        R"("confidence":1.0,"player_avoids":0,"target_avoids":0,"mob_misses":0,"deflects":0,"blocks":0,)"
        R"("is_global":0,"is_hof":0,"outcome":"kill","death_count":0,"killed_by_mob":null,)"
        R"("is_open_ended":0,"merged_into":null,"merged_from":null})");
    // A whole value bound to a REAL column stays a real.
    db().run(CommitRule::automatic, [](DatabaseUnit& unit) {
        unit.execute("UPDATE mob_encounters SET damage_dealt = ? WHERE id = 'e'", {52});
    });
    const auto row = db().run(CommitRule::none, [](DatabaseUnit& unit) {
        return unit.query_one("SELECT damage_dealt, shots_fired FROM mob_encounters WHERE id = ?", {"e"});
    });
    ASSERT_TRUE(row);
    EXPECT_TRUE((*row)["damage_dealt"].is_number_float());
    EXPECT_TRUE((*row)["shots_fired"].is_number_integer());
    EXPECT_FALSE(db().run(CommitRule::none, [](DatabaseUnit& unit) {
        return unit.query_one("SELECT id FROM mob_encounters WHERE id = ?", {"missing"});
    }));
}

TEST_F(DatabaseInternalTest, ColumnUpdatesAcceptOnlySchemaColumns) {
    add_encounter();
    // A statement that reaches the table fails differently, so the message tells whether one ran.
    observer().exec(
        "CREATE TRIGGER f BEFORE UPDATE ON mob_encounters WHEN NEW.mob_name = 'ran' "
        "BEGIN SELECT RAISE(ABORT, 'statement ran'); END");
    struct Case {
        const char* name;
        std::string table;
        std::string key;
        std::vector<ColumnValue> values;
    };
    const Case rejected[] = {
        {"injection as column", "mob_encounters", "id", {{"mob_name", "ran"}, {"x = 1; --", 1}}},
        {"column of another table", "mob_encounters", "id", {{"mob_name", "ran"}, {"crit_damage", 1.5}}},
        {"other letter case", "mob_encounters", "id", {{"mob_name", "ran"}, {"Outcome", "death"}}},
        {"unknown key column", "mob_encounters", "rowid", {{"mob_name", "ran"}}},
        {"unknown table", "mob_encounters; --", "id", {{"mob_name", "ran"}}},
    };
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.name);
        try {
            db().run(CommitRule::automatic,
                     [&](DatabaseUnit& unit) { unit.update_columns(c.table, c.key, "e", c.values); });
            FAIL() << "accepted";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("unknown ")) << error.what();
        }
    }
    EXPECT_EQ(observer().rows("SELECT mob_name FROM mob_encounters"), (Rows{"Atrox"}));

    update_encounter({{"outcome", "death"},
                      {"death_count", 2},
                      {"killed_by_mob", std::nullopt},
                      {"merged_from", std::string(R"(["a","b"])")}});
    update_encounter({});
    EXPECT_EQ(observer().rows(
                  "SELECT mob_name, outcome, death_count, killed_by_mob, merged_from FROM mob_encounters"),
              (Rows{R"(Atrox|death|2|NULL|["a","b"])"}));
}

TEST_F(DatabaseInternalTest, AnOperationWhoseLaterStatementFailsLeavesNothing) {
    auto two_statements = [&] {
        db().run(CommitRule::automatic, [](DatabaseUnit& unit) {
            unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES ('t', 'first', 1)");
            unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES ('t', NULL, 2)");
        });
    };
    EXPECT_THROW(two_statements(), DatabaseError);
    EXPECT_EQ(observer().count("tier_increases"), 0);

    db().begin_batch();
    db().insert_skill_gain("t", "Bravado", 1, false);
    EXPECT_THROW(two_statements(), DatabaseError);
    db().end_batch();
    EXPECT_EQ(observer().count("tier_increases"), 0);
    EXPECT_EQ(observer().count("skill_gains"), 1);
}

// Misuse of a unit raises and leaves nothing, in batch mode as well.
TEST_F(DatabaseInternalTest, UnitsRefuseWritesTheyDidNotDeclare) {
    auto insert = [](DatabaseUnit& unit) {
        unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES ('t', 'x', 1)");
    };
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a read that writes", [&] { db().run(CommitRule::none, insert); }},
        {"a single write that writes twice",
         [&] {
             db().run_single_write(CommitRule::automatic, [&](DatabaseUnit& unit) {
                 insert(unit);
                 insert(unit);
             });
         }},
    };
    for (const bool batch : {false, true}) {
        for (const auto& [name, misuse] : cases) {
            SCOPED_TRACE(std::string(name) + (batch ? " in batch mode" : ""));
            if (batch) db().begin_batch();
            EXPECT_THROW(misuse(), DatabaseError);
            if (batch) db().end_batch();
            EXPECT_EQ(observer().count("tier_increases"), 0);
        }
    }
    db().insert_tier_increase("t", "x", 1);
    EXPECT_EQ(observer().count("tier_increases"), 1);
}

// The hook runs exactly when a COMMIT follows, inside that transaction.
TEST_F(DatabaseInternalTest, BeforeCommitHookRunsOncePerCommit) {
    int calls = 0;
    db().set_before_commit_hook([&](DatabaseUnit& unit) {
        ++calls;
        Database::save_parser_state(unit, "/chat.log", calls, calls);
    });
    auto insert = [&] { db().insert_tier_increase("t", "x", 1); };
    auto failing = [&] {
        try {
            db().insert_tier_increase("t", "x", std::numeric_limits<double>::quiet_NaN());
        } catch (const DatabaseError&) {
        }
    };
    struct Case {
        const char* name;
        std::function<void()> steps;
        int calls;
    };
    const Case cases[] = {
        {"automatic write", insert, 1},
        {"read", [&] { db().get_all_globals(); }, 0},
        {"always with nothing open", [&] { db().delete_ingested_globals({}); }, 0},
        {"failing write", failing, 0},
        {"batch of writes ended",
         [&] {
             db().begin_batch();
             insert();
             insert();
             db().end_batch();
         },
         1},
        {"always inside a batch, then its end with nothing left",
         [&] {
             db().begin_batch();
             insert();
             db().clear_pending_ingestion("global");
             db().end_batch();
         },
         1},
        {"batch ended without writes",
         [&] {
             db().begin_batch();
             db().end_batch();
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls = 0;
        const auto before = observer().scalar("SELECT byte_offset FROM parser_state");
        c.steps();
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(observer().scalar("SELECT byte_offset FROM parser_state"),
                  c.calls > 0 ? std::to_string(c.calls) : before);
    }
}

TEST_F(DatabaseInternalTest, AFailingHookTakesTheOperationBack) {
    db().set_before_commit_hook([&](DatabaseUnit& unit) {
        Database::save_parser_state(unit, "/chat.log", 1, 1);
        unit.execute("INSERT INTO tier_increases (timestamp, item_name, tier) VALUES ('t', NULL, 1)");
    });
    EXPECT_THROW(db().insert_skill_gain("t", "Bravado", 1, false), DatabaseError);
    EXPECT_EQ(observer().count("skill_gains"), 0);
    EXPECT_EQ(observer().count("parser_state"), 0);

    db().set_before_commit_hook(nullptr);
    db().insert_skill_gain("t", "Bravado", 1, false);
    EXPECT_EQ(observer().count("skill_gains"), 1);
}

}  // namespace
}  // namespace vardant::test
