// The hunt tables' operations on a real database file, seen through a second
// connection: orders of reads, all-or-nothing writes, and column names that
// never come from the caller.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "client/core/database/database_error.h"
#include "client/hunt/hunt_store.h"
#include "tests/core/database/database_fixture.h"

namespace vardant::hunt {
namespace {

using Rows = std::vector<std::string>;
using test::DatabaseTest;

// Runs the store functions against a real file and checks them from outside: observer() reads over
// its own connection and so sees only committed rows. fill_two_sessions gives two sessions to tell
// apart, and snapshot_of_all shows whether a refused or empty operation left the data as it was.
class HuntStoreTest : public DatabaseTest {
protected:
    // The database itself, as opposed to a DatabaseUnit; the store functions accept either. It
    // asks db() on each use, so no reference is kept across reopen().
    Database& plain() { return db(); }

    // Session s1 with hunt h1 (encounters e1, e2) and every kind of child row,
    // session s2 with hunt h2 (encounter e3), and one custom markup.
    void fill_two_sessions() {
        // Parents go in before children: sessions, hunts, encounters, then the rows that belong to
        // an encounter.
        insert_hunt_session(plain(), "s1", "2024-05-01T12:00:00", std::string("hunt-ranged"));
        insert_hunt_session(plain(), "s2", "2024-05-02T12:00:00", std::nullopt, std::string("Feffoid"));
        insert_hunt(plain(), "h1", "s1", "2024-05-01T12:00:00", std::string("Atrox Young"));
        insert_hunt(plain(), "h2", "s2", "2024-05-02T12:00:00");
        insert_mob_encounter(plain(), "e1", "s1", "Atrox Young", "user", "2024-05-01T12:00:00",
                             std::string("h1"));
        insert_mob_encounter(plain(), "e2", "s1", "Atrox Young", "user", "2024-05-01T12:01:00",
                             std::string("h1"));
        insert_mob_encounter(plain(), "e3", "s2", "Feffoid", "ocr", "2024-05-02T12:00:00", std::string("h2"));
        // e2 gets no child rows, so EncounterRows can add its own and compare exact results.
        for (const char* encounter : {"e1", "e3"}) {
            upsert_encounter_tool_stat(plain(), encounter, "Unknown", 1, 25.0, 0);
            insert_combat_event_detail(plain(), std::string(encounter) + "-shot", encounter,
                                       "2024-05-01T12:00:00", "damage_dealt", 25.0);
            insert_encounter_loot_items(plain(), encounter, {{"Animal Oil Residue", 120, 1.2}});
        }
        insert_session_loadout(plain(), "s1", "2024-05-01T12:00:00", "{}");
        insert_session_loadout(plain(), "s2", "2024-05-02T12:00:00", "{}");
        set_custom_markup(plain(), "Animal Oil Residue", 102.5, "percentage", "2024-05-01T12:00:00");
    }

    // Joins the rows of eight tables into one text, so a single comparison shows that none of them
    // changed. A new hunt table has to be added to the list, or changes in it go unnoticed.
    std::string snapshot_of_all() {
        std::string all;
        for (const char* table :
             {"hunt_sessions", "hunts", "mob_encounters", "encounter_tool_stats", "combat_event_details",
              "encounter_loot_items", "session_loadouts", "custom_item_markups"}) {
            for (const auto& row : observer().rows(std::string("SELECT * FROM ") + table)) all += row + "\n";
        }
        return all;
    }
};

TEST_F(HuntStoreTest, SessionsReadBackInTheirOrders) {
    EXPECT_EQ(get_incomplete_session(plain()), std::nullopt);
    insert_hunt_session(plain(), "early", "2024-05-01T10:00:00");
    insert_hunt_session(plain(), "late", "2024-05-01T11:00:00.500000");
    insert_hunt_session(plain(), "ended", "2024-05-01T12:00:00");
    end_hunt_session(plain(), "ended", "2024-05-01T13:00:00", std::string("kept"));
    // The newest start without an end time wins. The session named ended starts later still, at
    // 12:00, but is passed over because it has an end.
    EXPECT_EQ(get_incomplete_session(plain()).value()["id"], "late");

    const Json ended = get_hunt_session(plain(), "ended").value();
    EXPECT_EQ(ended["notes"], "kept");
    EXPECT_EQ(ended.size(), 6u);  // every column
    // Ending a session again overwrites both columns: the new end time is stored, and the notes
    // left out here replace "kept" with NULL.
    end_hunt_session(plain(), "ended", "2024-05-01T13:30:00");
    EXPECT_EQ(observer().rows("SELECT end_time, notes FROM hunt_sessions WHERE id = 'ended'"),
              (Rows{"2024-05-01T13:30:00|NULL"}));
    EXPECT_EQ(get_hunt_session(plain(), "missing"), std::nullopt);

    reopen();
    for (int i = 0; i < 60; ++i) {
        char start[32];
        // Two digits for the minute keep the order of the texts equal to the order of the times;
        // unpadded, 12:5 would sort after 12:10.
        std::snprintf(start, sizeof start, "2024-05-01T12:%02d:00", i);
        insert_hunt_session(plain(), "s" + std::to_string(i), start);
    }
    // The newest 50 of 60 come first to last from s59 down to s10. Without a limit the call
    // returns 20.
    const auto recent = get_recent_sessions(plain(), 50);
    ASSERT_EQ(recent.size(), 50u);
    EXPECT_EQ(recent.front()["id"], "s59");
    EXPECT_EQ(recent.back()["id"], "s10");
    EXPECT_EQ(get_recent_sessions(plain()).size(), 20u);
}

TEST_F(HuntStoreTest, MergeAndSplit) {
    fill_two_sessions();
    insert_hunt(plain(), "h1b", "s1", "2024-05-01T12:10:00");
    insert_hunt(plain(), "h1c", "s1", "2024-05-01T12:20:00");
    insert_mob_encounter(plain(), "e4", "s1", "Daikiba", "ocr", "2024-05-01T12:10:00", std::string("h1b"));
    insert_mob_encounter(plain(), "e5", "s1", "Daikiba", "ocr", "2024-05-01T12:20:00", std::string("h1c"));

    const std::string before = snapshot_of_all();
    // An empty list of hunts to merge changes nothing and is not an error.
    merge_hunts(plain(), "h1", {});
    EXPECT_EQ(snapshot_of_all(), before);
    // h1b and h1c exist, but the target does not. The comparison below shows that neither their
    // encounters nor the hunts themselves were touched before the failure.
    EXPECT_THROW(merge_hunts(plain(), "no-such-hunt", {"h1b", "h1c"}), DatabaseError);
    EXPECT_EQ(snapshot_of_all(), before);

    merge_hunts(plain(), "h1", {"h1b", "h1c"});
    // The merged hunts are gone, and h1 keeps its own start time, end and cost; the merge does not
    // recompute them.
    EXPECT_EQ(
        observer().rows("SELECT id, start_time, end_time, total_cost FROM hunts WHERE session_id = 's1'"),
        (Rows{"h1|2024-05-01T12:00:00|NULL|0.0"}));
    EXPECT_EQ(observer().rows("SELECT id FROM mob_encounters WHERE hunt_id = 'h1' ORDER BY id"),
              (Rows{"e1", "e2", "e4", "e5"}));

    // A split that moves no encounters still creates the hunt. It takes its session from the hunt
    // being split, and without a given mob its primary_mob is NULL.
    split_hunt(plain(), "h1", "h1-empty", "2024-05-01T12:30:00", {});
    EXPECT_EQ(observer().rows("SELECT session_id, start_time, primary_mob FROM hunts WHERE id = 'h1-empty'"),
              (Rows{"s1|2024-05-01T12:30:00|NULL"}));
    EXPECT_EQ(observer().count("mob_encounters WHERE hunt_id = 'h1-empty'"), 0);

    // e3 belongs to hunt h2 of session s2. The move goes by encounter id alone, so it comes along
    // with the two from h1.
    split_hunt(plain(), "h1", "h1-late", "2024-05-01T12:10:00", {"e4", "e5", "e3"}, std::string("Daikiba"));
    EXPECT_EQ(observer().rows("SELECT id FROM mob_encounters WHERE hunt_id = 'h1-late' ORDER BY id"),
              (Rows{"e3", "e4", "e5"}));  // whatever hunt they were in
    EXPECT_EQ(get_hunt_encounters(plain(), "h1").size(), 2u);
    const auto hunts = get_session_hunts(plain(), "s1");
    // h1 starts at 12:00, h1-late at 12:10 and h1-empty at 12:30, so h1-late is second although it
    // was created last.
    ASSERT_EQ(hunts.size(), 3u);
    EXPECT_EQ(hunts[1]["id"], "h1-late");  // by start time

    // A split of an unknown hunt inserts nothing, and moving onto it fails whole.
    const std::string after_split = snapshot_of_all();
    EXPECT_THROW(split_hunt(plain(), "no-such-hunt", "h9", "2024-05-01T13:00:00", {"e1"}), DatabaseError);
    EXPECT_EQ(snapshot_of_all(), after_split);
}

TEST_F(HuntStoreTest, DeleteKeepsOtherSessionsAndMarkups) {
    fill_two_sessions();
    // One call has to clear s1 from seven tables. Each check below expects exactly the rows of s2,
    // so it catches both rows left behind and rows wrongly removed.
    delete_hunt_session(plain(), "s1");
    EXPECT_EQ(observer().rows("SELECT id FROM hunt_sessions"), (Rows{"s2"}));
    EXPECT_EQ(observer().rows("SELECT id FROM hunts"), (Rows{"h2"}));
    EXPECT_EQ(observer().rows("SELECT id FROM mob_encounters"), (Rows{"e3"}));
    EXPECT_EQ(observer().rows("SELECT encounter_id FROM encounter_tool_stats"), (Rows{"e3"}));
    EXPECT_EQ(observer().rows("SELECT encounter_id FROM combat_event_details"), (Rows{"e3"}));
    EXPECT_EQ(observer().rows("SELECT encounter_id FROM encounter_loot_items"), (Rows{"e3"}));
    EXPECT_EQ(observer().rows("SELECT session_id FROM session_loadouts"), (Rows{"s2"}));
    // Markups belong to an item name and not to a session, so they outlive it.
    EXPECT_EQ(observer().count("custom_item_markups"), 1);
}

TEST_F(HuntStoreTest, EncounterRows) {
    fill_two_sessions();
    upsert_encounter_tool_stat(plain(), "e2", "Pistol", 3, 60.0, 1);
    // A second write for the same encounter and tool adds to the row instead of replacing it: 3 +
    // 3 shots, 60.0 + 40.5 damage and 1 + 0 criticals. Calling it twice for the same shots would
    // count them twice.
    upsert_encounter_tool_stat(plain(), "e2", "Pistol", 3, 40.5, 0);
    upsert_encounter_tool_stat(plain(), "e2", "Rifle", 1, 200.0, 0);
    EXPECT_EQ(observer().rows(
                  "SELECT tool_name, shots_fired, damage_dealt, critical_hits FROM encounter_tool_stats "
                  "WHERE encounter_id = 'e2' ORDER BY id"),
              (Rows{"Pistol|6|100.5|1", "Rifle|1|200.0|0"}));
    const auto tools = get_encounter_tool_stats(plain(), "e2");
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0]["tool_name"], "Rifle");  // highest damage first

    // Inserted before the earlier event on purpose, so that reading back in time order cannot be
    // mistaken for insertion order.
    insert_combat_event_detail(plain(), "later", "e2", "2024-05-01T12:01:05", "critical_hit", 90.0,
                               std::string("Pistol"), std::string("ocr"), 1.0);
    insert_combat_event_detail(plain(), "earlier", "e2", "2024-05-01T12:01:01", "damage_dealt", 25.0);
    // Fills in tool, source and confidence on an event that was stored without them.
    update_combat_event_tool(plain(), "earlier", "Pistol", "inferred", 0.825);
    const auto shots = get_encounter_combat_events(plain(), "e2");
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0]["id"], "earlier");
    EXPECT_EQ(shots[0]["tool_source"], "inferred");
    EXPECT_DOUBLE_EQ(shots[0]["inferred_confidence"].get<double>(), 0.825);

    insert_encounter_loot_items(
        plain(), "e2", {{"Universal Ammo", 50, 0.5, true}, {"Metal Residue", 3, 2.5, false, true, false}});
    EXPECT_EQ(
        observer().rows("SELECT item_name, quantity, value_ped, is_blacklisted, is_refining_output, "
                        "is_in_loot_table FROM encounter_loot_items WHERE encounter_id = 'e2' ORDER BY id"),
        (Rows{"Universal Ammo|50|0.5|1|0|1", "Metal Residue|3|2.5|0|1|0"}));
    // Loot reads back by value, highest first: 2.5 comes before 0.5, although the ammo was
    // inserted first.
    EXPECT_EQ(get_encounter_loot_items(plain(), "e2")[0]["item_name"], "Metal Residue");
    EXPECT_EQ(get_session_encounters(plain(), "s1").size(), 2u);
}

TEST_F(HuntStoreTest, ColumnNamesComeOnlyFromTheSchema) {
    fill_two_sessions();
    // Column values may be text, numbers or booleans; true is stored as 1.
    const std::vector<ColumnValue> fine{
        {"outcome", "timeout"}, {"damage_dealt", 41.0}, {"is_open_ended", true}};
    update_mob_encounter(plain(), "e1", fine);
    EXPECT_EQ(
        observer().rows("SELECT outcome, damage_dealt, is_open_ended FROM mob_encounters WHERE id = 'e1'"),
        (Rows{"timeout|41.0|1"}));

    const std::string before = snapshot_of_all();
    // SQL parameters can stand for values but not for column names, so a name has to match a
    // column of the table before it goes into the statement. This one carries SQL of its own and
    // is refused.
    const std::vector<ColumnValue> hostile{{"outcome = 'x', id", "y"}};
    EXPECT_THROW(update_mob_encounter(plain(), "e1", hostile), DatabaseError);
    // The first column is valid, the second unknown. The update is refused as a whole, so outcome
    // keeps its value "timeout".
    const std::vector<ColumnValue> half_hostile{{"outcome", "x"}, {"nope", 1}};
    EXPECT_THROW(update_mob_encounter(plain(), "e1", half_hostile), DatabaseError);
    // loadout_data is a real column, but of session_loadouts: names are checked against the table
    // being updated.
    const std::vector<ColumnValue> other_table{{"loadout_data", "{}"}};
    EXPECT_THROW(update_mob_encounter(plain(), "e1", other_table), DatabaseError);
    // An empty list of columns is accepted and writes nothing.
    update_mob_encounter(plain(), "e1", {});
    EXPECT_EQ(snapshot_of_all(), before);

    // The returned row id is what update_session_loadout needs. s1 already has one loadout from
    // fill_two_sessions, so this becomes the second and the latest.
    const int64_t id = insert_session_loadout(plain(), "s1", "2024-05-01T12:05:00", R"({"Id": "x"})",
                                              std::string("Calder BLP Carbine (L)"), 0.04, 20.0, 40.0);
    const std::vector<ColumnValue> loadout{{"source", "external_update"}};
    update_session_loadout(plain(), id, loadout);
    EXPECT_THROW(update_session_loadout(plain(), id, hostile), DatabaseError);
    const Json latest = get_latest_session_loadout(plain(), "s1").value();
    EXPECT_EQ(latest["id"], id);
    EXPECT_EQ(latest["source"], "external_update");
    EXPECT_EQ(latest["weapon_name"], "Calder BLP Carbine (L)");
    // The critical factor was left out of the insert and reads back as 1.0, which leaves damage
    // unscaled.
    EXPECT_DOUBLE_EQ(latest["crit_damage"].get<double>(), 1.0);
    EXPECT_EQ(get_session_loadouts(plain(), "s1").size(), 2u);
}

TEST_F(HuntStoreTest, ChatTextIsOnlyEverAValue) {
    // Pasted into a statement, this text would close the string and drop the hunts table. It is
    // stored as notes, primary mob, mob name and item name in turn.
    const std::string hostile = "x'); DROP TABLE hunts;--";
    insert_hunt_session(plain(), "s1", "2024-05-01T12:00:00", std::nullopt, hostile);
    insert_hunt(plain(), "h1", "s1", "2024-05-01T12:00:00", hostile);
    insert_mob_encounter(plain(), "e1", "s1", hostile, "death_message", "2024-05-01T12:00:00",
                         std::string("h1"));
    insert_encounter_loot_items(plain(), "e1", {{hostile, 1, 0.01}});
    EXPECT_EQ(get_hunt_encounters(plain(), "h1").at(0)["mob_name"], hostile);
    // The text comes back unchanged, quote included, and the hunts table is still there with its
    // one row.
    EXPECT_EQ(observer().rows("SELECT item_name FROM encounter_loot_items"), (Rows{hostile}));
    EXPECT_EQ(observer().count("hunts"), 1);
}

TEST_F(HuntStoreTest, CustomMarkups) {
    set_custom_markup(plain(), "Oil", 110.0, "percentage", "2024-05-01T12:00:00");
    set_custom_markup(plain(), "Hide", 0.5, "absolute", "2024-05-01T12:00:00");
    // A second markup for the same item replaces value, type and time together, leaving one row
    // for Oil.
    set_custom_markup(plain(), "Oil", 0.25, "absolute", "2024-05-02T08:00:00");
    EXPECT_EQ(observer().rows("SELECT * FROM custom_item_markups WHERE item_name = 'Oil'"),
              (Rows{"Oil|0.25|absolute|2024-05-02T08:00:00"}));
    // Item names match by exact letter case, as the loot groups in the statistics do.
    EXPECT_EQ(get_custom_markup(plain(), "oil"), std::nullopt);
    EXPECT_EQ(get_custom_markup(plain(), "Oil").value()["markup_type"], "absolute");
    const auto all = get_all_custom_markups(plain());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["item_name"], "Hide");
    remove_custom_markup(plain(), "Hide");
    EXPECT_EQ(observer().rows("SELECT item_name FROM custom_item_markups"), (Rows{"Oil"}));
}

TEST_F(HuntStoreTest, UnitFormsCommitTogetherOrNotAtAll) {
    insert_hunt_session(plain(), "s1", "2024-05-01T12:00:00");
    // A shot and the encounter it needs: the second write breaks a reference,
    // so neither lands.
    EXPECT_THROW(plain().run(CommitRule::automatic,
                             [&](DatabaseUnit& unit) {
                                 // Given the unit instead of the database, both calls write inside
                                 // the caller's transaction and succeed or fail with it.
                                 insert_mob_encounter(unit, "e1", "s1", "Unknown", "interpolated",
                                                      "2024-05-01T12:00:00");
                                 insert_combat_event_detail(unit, "shot", "no-such-encounter",
                                                            "2024-05-01T12:00:00", "damage_dealt", 25.0);
                             }),
                 DatabaseError);
    // e1 was valid on its own and was written first; it is gone because the failure rolled back
    // the whole unit.
    EXPECT_EQ(observer().count("mob_encounters"), 0);

    // In batch mode the automatic rule waits for the end of the batch.
    plain().begin_batch();
    insert_hunt(plain(), "h1", "s1", "2024-05-01T12:00:00");
    // The insert has returned but is not committed yet, so the second connection does not see it.
    // It appears once the batch ends.
    EXPECT_EQ(observer().count("hunts"), 0);
    plain().end_batch();
    EXPECT_EQ(observer().count("hunts"), 1);
}

}  // namespace
}  // namespace vardant::hunt
