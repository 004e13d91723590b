// The operations of the chat-log pipeline, the uploader, the screen reader
// and the inventory: their rows, their results and their commit rules, seen
// through a second connection as another process would see them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "tests/core/database/database_fixture.h"
#include "tests/core/database/german_locale.h"

namespace vardant::test {
namespace {

using Rows = std::vector<std::string>;
constexpr const char* kTime = "2024-05-01T12:00:00";
constexpr const char* kInjection = "x'); DROP TABLE globals;--";

Json global_item(const char* player, Json value) {
    return Json{{"timestamp", kTime},
                {"type", "kill"},
                {"player", player},
                {"target", "Atrox"},
                {"value", std::move(value)},
                {"unit", "PED"},
                {"location", nullptr},
                {"hof", false},
                {"ath", false}};
}

Json trade_item(const char* message) {
    return Json{
        {"timestamp", kTime}, {"channel", "#calytrade"}, {"username", "Trader"}, {"message", message}};
}

enum class Rule { none, automatic, always };

struct OperationCase {
    const char* name;
    Rule rule;
    std::function<void(Database&)> seed;  // committed before the operation
    std::function<void(Database&)> operation;
    const char* observed;  // what the observer reads afterwards
    Rows before;           // ... before the operation is committed
    Rows after;            // ... once it is
};

std::vector<OperationCase> operation_cases() {
    auto nothing = [](Database&) {};
    auto two_globals = [](Database& db) {
        db.insert_global(kTime, "kill", "A", "Atrox", 52.0, "PED");
        db.insert_global(kTime, "kill", "B", "Atrox", 10.5, "PED");
    };
    auto two_trades = [](Database& db) {
        db.insert_trade_message(kTime, "#calytrade", "Trader", "WTS Opalo");
        db.insert_trade_message(kTime, "#calytrade", "Trader", "WTB Opalo");
    };
    auto two_queues = [](Database& db) {
        db.save_pending_ingestion("global", {Json{{"old", 1}}});
        db.save_pending_ingestion("trade", {Json{{"t", 1}}});
    };
    auto one_import = [](Database& db) { db.save_pending_inventory_import(Json::array(), Json::array(), 3); };
    const char* queue = "SELECT type, data FROM pending_ingestion ORDER BY id";
    const char* imports = "SELECT id, synced FROM pending_inventory_import ORDER BY id";
    return {
        {"save_parser_state replaces all five columns",
         Rule::automatic,
         [](Database& db) { db.save_parser_state("/old.log", 1, 1, "2024-01-01T00:00:00", "h"); },
         [](Database& db) { db.save_parser_state("/logs/chat.log", 100, 5, std::nullopt, "abc"); },
         "SELECT * FROM parser_state",
         {"1|/old.log|1|1|2024-01-01T00:00:00|h"},
         {"1|/logs/chat.log|100|5|NULL|abc"}},
        {"save_pending_ingestion replaces the rows of its type only",
         Rule::always,
         two_queues,
         [](Database& db) {
             db.save_pending_ingestion("global", {Json{{"a", 1}}, Json{{"b", 2.5}}});
         },
         queue,
         {R"(global|{"old":1})", R"(trade|{"t":1})"},
         {R"(trade|{"t":1})", R"(global|{"a":1})", R"(global|{"b":2.5})"}},
        {"clear_pending_ingestion",
         Rule::always,
         two_queues,
         [](Database& db) { db.clear_pending_ingestion("trade"); },
         queue,
         {R"(global|{"old":1})", R"(trade|{"t":1})"},
         {R"(global|{"old":1})"}},
        {"insert_skill_gain",
         Rule::automatic,
         nothing,
         [](Database& db) { db.insert_skill_gain(kTime, "Bravado", 0.5, true); },
         "SELECT timestamp, skill_name, amount, is_attribute, session_id FROM skill_gains",
         {},
         {"2024-05-01T12:00:00|Bravado|0.5|1|NULL"}},
        {"insert_combat_event with and without amount",
         Rule::automatic,
         nothing,
         [](Database& db) {
             db.insert_combat_event(kTime, "damage_dealt", 45.3);
             db.insert_combat_event(kTime, "player_evade");
         },
         "SELECT timestamp, event_type, amount, session_id FROM combat_events ORDER BY id",
         {},
         {"2024-05-01T12:00:00|damage_dealt|45.3|NULL", "2024-05-01T12:00:00|player_evade|NULL|NULL"}},
        {"insert_loot_group stores its items in list order",
         Rule::automatic,
         nothing,
         [](Database& db) {
             db.insert_loot_group(kTime, 1.5, {{"Shrapnel", 100, 1.0}, {"Animal Oil Residue", 5, 0.5}});
         },
         "SELECT g.timestamp, g.total_value_ped, i.item_name, i.quantity, i.value_ped FROM loot_items i "
         "JOIN loot_groups g ON g.id = i.group_id ORDER BY i.id",
         {},
         {"2024-05-01T12:00:00|1.5|Shrapnel|100|1.0", "2024-05-01T12:00:00|1.5|Animal Oil Residue|5|0.5"}},
        {"insert_enhancer_break",
         Rule::automatic,
         nothing,
         [](Database& db) { db.insert_enhancer_break(kTime, "Weapon Damage Enhancer I", "Opalo", 4, 0.8); },
         "SELECT timestamp, enhancer_name, item_name, remaining, shrapnel_ped, session_id FROM "
         "enhancer_breaks",
         {},
         {"2024-05-01T12:00:00|Weapon Damage Enhancer I|Opalo|4|0.8|NULL"}},
        {"insert_tier_increase",
         Rule::automatic,
         nothing,
         [](Database& db) { db.insert_tier_increase(kTime, "Opalo", 1.2); },
         "SELECT * FROM tier_increases",
         {},
         {"1|2024-05-01T12:00:00|Opalo|1.2"}},
        {"insert_global stores flags as 0 or 1",
         Rule::automatic,
         nothing,
         [](Database& db) {
             db.insert_global(kTime, "team_kill", "Team", "Atrox", 52, "PED", "Calypso", true);
         },
         "SELECT * FROM globals",
         {},
         {"1|2024-05-01T12:00:00|team_kill|Team|Atrox|52.0|PED|Calypso|1|0"}},
        {"insert_trade_message",
         Rule::automatic,
         nothing,
         [](Database& db) { db.insert_trade_message(kTime, "#calytrade", "Trader", "WTS Opalo"); },
         "SELECT * FROM trade_messages",
         {},
         {"1|2024-05-01T12:00:00|#calytrade|Trader|WTS Opalo"}},
        {"delete_ingested_globals",
         Rule::always,
         two_globals,
         [](Database& db) { EXPECT_EQ(db.delete_ingested_globals({global_item("A", 52.0)}), 1); },
         "SELECT player_name FROM globals ORDER BY id",
         {"A", "B"},
         {"B"}},
        {"delete_ingested_trades",
         Rule::always,
         two_trades,
         [](Database& db) { EXPECT_EQ(db.delete_ingested_trades({trade_item("WTB Opalo")}), 1); },
         "SELECT message FROM trade_messages ORDER BY id",
         {"WTS Opalo", "WTB Opalo"},
         {"WTS Opalo"}},
        {"insert_skill_snapshot",
         Rule::automatic,
         nothing,
         [](Database& db) { db.insert_skill_snapshot(kTime, "Rifle", "Expert", 4321.5, 12.25, "Combat"); },
         "SELECT scan_timestamp, skill_name, rank, current_points, progress_percent, category "
         "FROM skill_snapshots WHERE skill_name <> 'marker'",
         {},
         {"2024-05-01T12:00:00|Rifle|Expert|4321.5|12.25|Combat"}},
        {"save_pending_inventory_import",
         Rule::automatic,
         nothing,
         [](Database& db) {
             EXPECT_EQ(db.save_pending_inventory_import(Json::array({Json{{"item_id", 7}}}),
                                                        Json::array({"??"}), 2),
                       1);
         },
         "SELECT * FROM pending_inventory_import",
         {},
         {R"(1|[{"item_id":7}]|["??"]|2|2024-05-01T12:30:00.250000|0)"}},
        {"mark_pending_inventory_synced",
         Rule::automatic,
         one_import,
         [](Database& db) { db.mark_pending_inventory_synced(1); },
         imports,
         {"1|0"},
         {"1|1"}},
        {"discard_pending_inventory_imports",
         Rule::automatic,
         [one_import](Database& db) {
             one_import(db);
             one_import(db);
             db.mark_pending_inventory_synced(1);
         },
         [](Database& db) { db.discard_pending_inventory_imports(); },
         imports,
         {"1|1", "2|0"},
         {"1|1", "2|1"}},
        {"clear_parsed_data",
         Rule::always,
         two_globals,
         [](Database& db) { db.clear_parsed_data(); },
         "SELECT player_name FROM globals",
         {"A", "B"},
         {}},
        {"reads",
         Rule::none,
         two_globals,
         [](Database& db) {
             db.get_parser_state("/logs/chat.log");
             db.load_pending_ingestion("global");
             db.get_all_globals();
             db.get_all_trades();
             db.get_recent_globals();
             db.get_pending_inventory_imports();
         },
         "SELECT count(*) FROM globals",
         {"2"},
         {"2"}},
    };
}

class DatabaseOpsTest : public DatabaseTest {
protected:
    void SetUp() override {
        clock_.set_local(LocalDateTime{*ChatTime::from_fields(2024, 5, 1, 12, 30, 0), 250000});
        DatabaseTest::SetUp();
    }
    int64_t markers() {
        return std::stoll(
            observer().scalar("SELECT count(*) FROM skill_snapshots WHERE skill_name = 'marker'"));
    }
};

// Outside batch mode every write is visible at once. In batch mode an
// automatic write waits for end_batch, while an always write commits at once
// and takes the batch's pending writes (the marker) along; reads never commit.
TEST_F(DatabaseOpsTest, EveryOperationFollowsItsCommitRule) {
    for (const OperationCase& c : operation_cases()) {
        SCOPED_TRACE(c.name);
        reopen();
        c.seed(db());
        c.operation(db());
        EXPECT_EQ(observer().rows(c.observed), c.after) << "outside batch mode";

        reopen();
        c.seed(db());
        db().begin_batch();
        db().insert_skill_snapshot(kTime, "marker", "-", 0, 0, "-");
        c.operation(db());
        const bool commits = c.rule == Rule::always;
        EXPECT_EQ(observer().rows(c.observed), commits ? c.after : c.before) << "in batch mode";
        EXPECT_EQ(markers(), commits ? 1 : 0);
        db().end_batch();
        EXPECT_FALSE(db().in_batch());
        EXPECT_EQ(observer().rows(c.observed), c.after) << "after end_batch";
        EXPECT_EQ(markers(), 1);
    }
}

TEST_F(DatabaseOpsTest, StagedGlobalsKeepTheFirstOfEqualKeysAndReadBackAsUploadItems) {
    db().insert_global(kTime, "kill", kInjection, "Atrox", 52, "PED", "Calypso", false, true);
    db().insert_global(kTime, "kill", kInjection, "Atrox", 52, "PED", "Arkadia", true, false);
    db().insert_global(kTime, "kill", kInjection, "Atrox", 52.5, "PED");

    const auto items = db().get_all_globals();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(write_json(items[0]),
              R"({"timestamp":"2024-05-01T12:00:00","type":"kill","player":"x'); DROP TABLE globals;--",)"
              R"("target":"Atrox","value":52.0,"unit":"PED","location":"Calypso","hof":false,"ath":true})");
    EXPECT_EQ(items[1]["location"], nullptr);
    EXPECT_EQ(observer().scalar("SELECT player_name FROM globals WHERE id = 1"), kInjection);
}

TEST_F(DatabaseOpsTest, StagedTradesKeepTheFirstOfEqualMessages) {
    db().insert_trade_message(kTime, "#calytrade", kInjection, "WTS Opalo");
    db().insert_trade_message(kTime, "#calytrade", kInjection, "WTS Opalo");
    db().insert_trade_message(kTime, "#calytrade", kInjection, "WTS Opalo ");
    const auto items = db().get_all_trades();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(write_json(items[0]), R"({"timestamp":"2024-05-01T12:00:00","channel":"#calytrade",)"
                                    R"("username":"x'); DROP TABLE globals;--","message":"WTS Opalo"})");
}

TEST_F(DatabaseOpsTest, IngestedItemsDeleteOnlyExactlyEqualRows) {
    struct Case {
        const char* name;
        std::vector<Json> globals;
        std::vector<Json> trades;
        int64_t deleted;
    };
    const Case cases[] = {
        {"no items", {}, {}, 0},
        {"value as JSON integer", {global_item("A", 52)}, {}, 1},
        {"value as real", {global_item("A", 52.0)}, {}, 1},
        {"value a little off", {global_item("A", 52.000001)}, {}, 0},
        {"the same item twice", {global_item("A", 52), global_item("A", 52)}, {}, 1},
        {"location does not matter",
         {[] {
             Json j = global_item("A", 52);
             j["location"] = "Cyrene";
             return j;
         }()},
         {},
         1},
        {"key missing",
         {[] {
             Json j = global_item("A", 52);
             j.erase("player");
             return j;
         }()},
         {},
         0},
        {"two staged items", {global_item("A", 52), global_item("B", 0.1)}, {}, 2},
        {"message one character off", {}, {trade_item("WTS Opalo!")}, 0},
        {"message equal", {}, {trade_item("WTS Opalo")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen();
        db().insert_global(kTime, "kill", "A", "Atrox", 52.0, "PED", "Calypso");
        db().insert_global(kTime, "kill", "B", "Atrox", 0.1, "PED");
        db().insert_trade_message(kTime, "#calytrade", "Trader", "WTS Opalo");
        const int64_t deleted = c.trades.empty() ? db().delete_ingested_globals(c.globals)
                                                 : db().delete_ingested_trades(c.trades);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(observer().count("globals") + observer().count("trade_messages"), 3 - c.deleted);
    }
}

TEST_F(DatabaseOpsTest, AnEmptyDeleteStillCommitsTheBatch) {
    db().begin_batch();
    db().insert_global(kTime, "kill", "A", "Atrox", 52.0, "PED");
    EXPECT_EQ(observer().count("globals"), 0);
    EXPECT_EQ(db().delete_ingested_globals({}), 0);
    EXPECT_EQ(observer().count("globals"), 1);
    EXPECT_EQ(db().delete_ingested_trades({}), 0);
    db().end_batch();
}

TEST_F(DatabaseOpsTest, RecentGlobalsAreThoseAfterTheWindowStartOldestFirst) {
    clock_.set_local(LocalDateTime{*ChatTime::from_fields(2024, 5, 1, 12, 10, 0), 500000});
    for (const char* time :
         {"2024-05-01T12:09:00", "2024-05-01T12:04:59", "2024-05-01T12:05:00", "2024-05-01T12:05:01"}) {
        db().insert_global(time, "kill", "A", "Atrox", 1.0, "PED");
    }
    std::vector<std::string> times;
    for (const Json& item : db().get_recent_globals()) times.push_back(item["timestamp"]);
    EXPECT_EQ(times, (std::vector<std::string>{"2024-05-01T12:05:01", "2024-05-01T12:09:00"}));
    EXPECT_EQ(db().get_recent_globals(10).size(), 4u);
    EXPECT_EQ(db().get_recent_globals(10)[0]["hof"], false);
}

TEST_F(DatabaseOpsTest, ParserPositionBelongsToItsExactPath) {
    EXPECT_FALSE(db().get_parser_state("/logs/chat.log"));
    db().save_parser_state("/logs/chat.log", 4096, 80);
    auto position = db().get_parser_state("/logs/chat.log");
    ASSERT_TRUE(position);
    EXPECT_EQ(position->byte_offset, 4096);
    EXPECT_EQ(position->last_line_number, 80);
    EXPECT_FALSE(position->file_hash);
    EXPECT_FALSE(db().get_parser_state("/logs/Chat.log"));
    EXPECT_FALSE(db().get_parser_state("/logs/chat.log "));

    db().save_parser_state("/logs/chat.log", 10, 1, std::nullopt, std::string(64, 'a'));
    EXPECT_EQ(db().get_parser_state("/logs/chat.log")->file_hash, std::string(64, 'a'));
    EXPECT_EQ(observer().count("parser_state"), 1);
}

TEST_F(DatabaseOpsTest, LootGroupWithoutItemsIsStoredAlone) {
    EXPECT_EQ(db().insert_loot_group(kTime, 0, {}), 1);
    EXPECT_EQ(db().insert_loot_group(kTime, 0.5, {{"Shrapnel", 50, 0.5}}), 2);
    EXPECT_EQ(observer().rows("SELECT id, total_value_ped FROM loot_groups"), (Rows{"1|0.0", "2|0.5"}));
    EXPECT_EQ(observer().rows("SELECT group_id FROM loot_items"), (Rows{"2"}));
}

TEST_F(DatabaseOpsTest, PendingUploadItemsRoundTripExactly) {
    const std::vector<Json> items = {
        Json{{"value", 0.1 + 0.2}, {"whole", 52}, {"real", 52.0}},
        Json{{"player", "Jane \"JD\" Doe"},
             {"bad",
              "a\xff"
              "b"}},
    };
    for (int run = 0; run < 2; ++run) {
        GermanLocale german;
        if (run == 1 && !german.active()) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        SCOPED_TRACE(run == 0 ? "C locale" : "German locale");
        db().save_pending_ingestion("global", items);
        const auto loaded = db().load_pending_ingestion("global");
        ASSERT_EQ(loaded.size(), 2u);
        EXPECT_EQ(loaded[0]["value"].get<double>(), 0.1 + 0.2);
        EXPECT_TRUE(loaded[0]["whole"].is_number_integer());
        EXPECT_TRUE(loaded[0]["real"].is_number_float());
        EXPECT_EQ(loaded[1]["player"], "Jane \"JD\" Doe");
        EXPECT_EQ(loaded[1]["bad"],
                  "a\xEF\xBF\xBD"
                  "b");
        EXPECT_EQ(observer().scalar("SELECT data FROM pending_ingestion ORDER BY id"),
                  R"({"value":0.30000000000000004,"whole":52,"real":52.0})");
        EXPECT_TRUE(db().load_pending_ingestion("trade").empty());

        db().save_pending_ingestion("global", {});
        EXPECT_TRUE(db().load_pending_ingestion("global").empty());
    }
}

TEST_F(DatabaseOpsTest, PendingInventoryImportsNewestFirstAndNeverDeleted) {
    db().save_pending_inventory_import(Json::array({Json{{"n", "first"}}}), Json::array(), 1);
    clock_.set_local(LocalDateTime{*ChatTime::from_fields(2024, 5, 1, 12, 30, 1), 0});
    db().save_pending_inventory_import(Json::array({Json{{"n", "second"}}, Json{{"n", "third"}}}),
                                       Json::array({Json{{"line", "??"}}}), 3);

    const auto imports = db().get_pending_inventory_imports();
    ASSERT_EQ(imports.size(), 2u);
    EXPECT_EQ(write_json(imports[0]),
              R"({"id":2,"items":[{"n":"second"},{"n":"third"}],"unresolved":[{"line":"??"}],)"
              R"("raw_count":3,"imported_at":"2024-05-01T12:30:01","synced":0})");
    EXPECT_EQ(imports[1]["imported_at"], "2024-05-01T12:30:00.250000");

    db().mark_pending_inventory_synced(2);
    ASSERT_EQ(db().get_pending_inventory_imports().size(), 1u);
    EXPECT_EQ(db().get_pending_inventory_imports()[0]["id"], 1);
    db().discard_pending_inventory_imports();
    EXPECT_TRUE(db().get_pending_inventory_imports().empty());
    EXPECT_EQ(observer().count("pending_inventory_import"), 2);
}

TEST_F(DatabaseOpsTest, ClearParsedDataEmptiesFifteenTablesAndKeepsFive) {
    observer().exec(R"(
        PRAGMA foreign_keys = ON;
        INSERT INTO hunt_sessions (id, start_time) VALUES ('s', 't');
        INSERT INTO hunts (id, session_id, start_time) VALUES ('h', 's', 't');
        INSERT INTO mob_encounters (id, session_id, hunt_id, mob_name, mob_name_source, start_time)
            VALUES ('e', 's', 'h', 'Atrox', 'ocr', 't');
        INSERT INTO encounter_tool_stats (encounter_id, tool_name) VALUES ('e', 'Opalo');
        INSERT INTO combat_event_details (id, encounter_id, timestamp, event_type) VALUES ('c', 'e', 't', 'damage_dealt');
        INSERT INTO encounter_loot_items (encounter_id, item_name, quantity, value_ped) VALUES ('e', 'Shrapnel', 1, 0.01);
        INSERT INTO session_loadouts (session_id, timestamp, loadout_data) VALUES ('s', 't', '{}');
        INSERT INTO custom_item_markups (item_name, markup_value, updated_at) VALUES ('Opalo', 110, 't');
    )");
    db().insert_loot_group(kTime, 1, {{"Shrapnel", 100, 1}});
    db().insert_combat_event(kTime, "damage_dealt", 1);
    db().insert_skill_gain(kTime, "Bravado", 1, false);
    db().insert_enhancer_break(kTime, "E", "I", 1, 1);
    db().insert_tier_increase(kTime, "I", 1);
    db().insert_global(kTime, "kill", "A", "Atrox", 1, "PED");
    db().insert_trade_message(kTime, "#c", "u", "m");
    db().insert_skill_snapshot(kTime, "Rifle", "Expert", 1, 1, "Combat");
    db().save_parser_state("/chat.log", 1, 1);
    db().save_pending_ingestion("global", {Json{{"a", 1}}});
    db().save_pending_inventory_import(Json::array(), Json::array(), 0);

    db().clear_parsed_data();

    for (const char* table :
         {"encounter_loot_items", "combat_event_details", "encounter_tool_stats", "session_loadouts",
          "mob_encounters", "hunts", "hunt_sessions", "loot_items", "loot_groups", "combat_events",
          "skill_gains", "enhancer_breaks", "tier_increases", "globals", "trade_messages"}) {
        EXPECT_EQ(observer().count(table), 0) << table;
    }
    for (const char* table : {"skill_snapshots", "parser_state", "pending_ingestion", "custom_item_markups",
                              "pending_inventory_import"}) {
        EXPECT_EQ(observer().count(table), 1) << table;
    }
}

TEST_F(DatabaseOpsTest, ALootGroupWithItemsCannotBeDeleted) {
    const int64_t group = db().insert_loot_group(kTime, 1, {{"Shrapnel", 100, 1}});
    try {
        db().run(CommitRule::automatic,
                 [&](DatabaseUnit& unit) { unit.execute("DELETE FROM loot_groups WHERE id = ?", {group}); });
        FAIL() << "the delete succeeded";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), 19);  // SQLITE_CONSTRAINT
        EXPECT_STREQ(error.what(), "FOREIGN KEY constraint failed");
    }
    EXPECT_EQ(observer().count("loot_groups"), 1);
}

}  // namespace
}  // namespace vardant::test
