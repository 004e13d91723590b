// The encounter state machine: which encounter events join, when it closes
// and with which outcome, on a fake clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/core/config.h"
#include "client/hunt/encounter_manager.h"
#include "tests/hunt/hunt_test_time.h"

namespace vardant::hunt {
namespace {

// Drives the encounter state machine directly, sending it shots, hits, heals, loot, deaths and mob
// names and reading the current encounter, the state and the session. A shot, a hit taken or a
// detected mob name takes it from idle to active, loot takes it to closing, and a timeout, a death
// or a forced close ends the encounter and returns to idle. A different mob name closes one
// encounter and opens the next in a single call. Closed encounters collect in the session the
// manager was built on. Time comes from a fake clock or from times passed in, so no test waits.
class EncounterManagerTest : public ::testing::Test {
protected:
    EncounterManagerTest() {
        set_utc(clock_, "2024-05-01T12:00:00");
        session_.id = "session-1";
    }
    // Builds the manager on first use, so a test can prepare the session beforehand. After
    // manager_.reset() the next call builds a fresh one on the same session.
    EncounterManager& manager() {
        if (!manager_) manager_ = std::make_unique<EncounterManager>(config_, session_, clock_);
        return *manager_;
    }
    HuntTime now() const { return hunt_now(clock_); }

    AppConfig config_;
    test::FakeClock clock_;
    HuntSession session_;
    // Declared last and so destroyed first, before the config, session and clock it was built
    // with.
    std::unique_ptr<EncounterManager> manager_;
};

TEST_F(EncounterManagerTest, AShotOpensAnEncounterNamedAfterWhatIsKnown) {
    manager().on_damage_dealt(25.3);
    const auto& unknown = manager().current_encounter();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->mob_name, "Unknown");
    EXPECT_EQ(unknown->mob_name_source, "interpolated");
    EXPECT_DOUBLE_EQ(unknown->confidence, 0.5);
    EXPECT_EQ(unknown->session_id, "session-1");
    EXPECT_EQ(unknown->start_time, at("2024-05-01T12:00:00"));
    EXPECT_EQ(unknown->id.size(), 36u);
    EXPECT_EQ(manager().state(), EncounterState::active);

    HuntSession named;
    named.primary_mob = "Atrox Young";
    EncounterManager with_mob(config_, named, clock_);
    // A shot the target avoids opens an encounter just as a hit does. The name now comes from the
    // session's primary mob, with source "user", yet the confidence stays at 0.5.
    with_mob.on_target_avoid();
    ASSERT_TRUE(with_mob.current_encounter());
    EXPECT_EQ(with_mob.current_encounter()->mob_name, "Atrox Young");
    EXPECT_EQ(with_mob.current_encounter()->mob_name_source, "user");
    EXPECT_DOUBLE_EQ(with_mob.current_encounter()->confidence, 0.5);
}

TEST_F(EncounterManagerTest, EventsThatOnlyCountOpenNothing) {
    manager().on_heal(10);
    manager().on_player_avoid();
    manager().on_mob_miss();
    manager().on_deflect();
    manager().on_block();
    // Loot without an open encounter is dropped: it neither opens one nor is kept for the next.
    manager().on_loot_group(1.2, {{"Oil", 1, 1.2}});
    EXPECT_FALSE(manager().current_encounter());
    EXPECT_EQ(manager().state(), EncounterState::idle);
    // With nothing open, the three ways to close answer null and add nothing to the session.
    EXPECT_EQ(manager().on_death("Atrox Young"), nullptr);
    EXPECT_EQ(manager().check_timeout(), nullptr);
    EXPECT_EQ(manager().force_close(), nullptr);
    EXPECT_TRUE(session_.encounters.empty());

    // Damage taken does open an encounter, so the same calls as above now have something to count
    // in.
    manager().on_damage_received(12.0);
    manager().on_heal(5);
    manager().on_player_avoid();
    manager().on_mob_miss();
    manager().on_deflect();
    manager().on_block();
    const auto& e = *manager().current_encounter();
    EXPECT_DOUBLE_EQ(e.damage_taken, 12.0);
    // 5, not 15: the heal of 10 from before the encounter was not carried over.
    EXPECT_DOUBLE_EQ(e.heals_received, 5.0);
    // One of each kind, from the second round alone; the four calls made while idle left no trace.
    EXPECT_EQ(e.player_avoids + e.mob_misses + e.deflects + e.blocks, 4);
}

TEST_F(EncounterManagerTest, ShotsCountUnderTheToolOfTheMoment) {
    manager().on_damage_dealt(25.0);
    manager().set_current_tool("Pistol");
    manager().on_damage_dealt(90.0, true);
    // Clearing the tool puts the next shot back under "Unknown", in the entry the first shot made,
    // so there are two entries and not three.
    manager().set_current_tool(std::string());
    manager().on_damage_dealt(33.0);
    const auto& e = *manager().current_encounter();
    EXPECT_EQ(e.shots_fired, 3);
    EXPECT_EQ(e.critical_hits, 1);
    EXPECT_DOUBLE_EQ(e.damage_dealt, 148.0);
    ASSERT_EQ(e.tool_stats.size(), 2u);
    EXPECT_EQ(e.tool_stats[0].tool_name, "Unknown");
    EXPECT_EQ(e.tool_stats[0].shots_fired, 2);
    // 25 + 33 = 58 for the shots without a tool; with the Pistol's 90 that makes the encounter's
    // 148.
    EXPECT_DOUBLE_EQ(e.tool_stats[0].damage_dealt, 58.0);
    EXPECT_EQ(e.tool_stats[1].tool_name, "Pistol");
    EXPECT_EQ(e.tool_stats[1].critical_hits, 1);
}

// Each row: what happens after a first shot at 12:00:00, then the check.
TEST_F(EncounterManagerTest, CloseTimeout) {
    struct Case {
        const char* name;
        bool loot;
        bool shot_after_loot;
        // Seconds without a counting event before the check.
        double silence;
        const char* outcome;  // null: nothing closes
    };
    // The limit is 15 seconds and must be exceeded: 15.0 keeps the encounter open, 15.000001
    // closes it. The outcome depends on the state at that moment: closing gives a kill, active a
    // timeout, even when loot came earlier.
    const Case cases[] = {
        {"loot then silence closes as a kill", true, false, 16, "kill"},
        {"a shot after loot goes back to active", true, true, 16, "timeout"},
        {"exactly the timeout closes nothing", false, false, 15.0, nullptr},
        {"a microsecond over closes", false, false, 15.000001, "timeout"},
        {"15.001 s closes", false, false, 15.001, "timeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clock, session and manager all start over, so no row sees the encounters of the one
        // before.
        set_utc(clock_, "2024-05-01T12:00:00");
        session_.encounters.clear();
        manager_.reset();
        manager().on_damage_dealt(25.0);
        if (c.loot) {
            advance(clock_, 1);
            manager().on_loot_group(1.2, {{"Oil", 120, 1.2}});
            EXPECT_EQ(manager().state(), EncounterState::closing);
        }
        if (c.shot_after_loot) {
            manager().on_damage_dealt(30.0, false, now());
            EXPECT_EQ(manager().state(), EncounterState::active);
        }
        // The silence is measured from the last event the manager itself recorded. Setting the
        // clock to exactly that time makes the microsecond case precise.
        const HuntTime last = *manager().last_event_time();
        clock_.set_utc(std::chrono::system_clock::time_point(last));
        advance(clock_, c.silence);
        manager().on_heal(1.0);  // heals do not extend the wait
        const auto closed = manager().check_timeout();
        if (!c.outcome) {
            EXPECT_EQ(closed, nullptr);
            EXPECT_EQ(manager().state(), EncounterState::active);
            continue;
        }
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->outcome, c.outcome);
        // The end is the time of the check, not that of the last event.
        EXPECT_EQ(closed->end_time, now());
        EXPECT_EQ(closed->shots_fired, c.shot_after_loot ? 2 : 1);
        // The loot stays on the encounter even where a later shot turned the outcome into a
        // timeout.
        EXPECT_DOUBLE_EQ(closed->loot_total_ped, c.loot ? 1.2 : 0.0);
        EXPECT_EQ(manager().state(), EncounterState::idle);
        ASSERT_EQ(session_.encounters.size(), 1u);
        EXPECT_EQ(session_.encounters[0], closed);
    }
}

TEST_F(EncounterManagerTest, DeathRenamesAnUnknownEncounterAndClosesItAtTheDeathTime) {
    manager().on_damage_dealt(41.0);
    advance(clock_, 5);
    // The clock stands at 12:00:05, but the death is given as 12:00:01, and that given time
    // becomes the end.
    const auto closed = manager().on_death("Atrox Young", at("2024-05-01T12:00:01"));
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->mob_name, "Atrox Young");
    EXPECT_EQ(closed->mob_name_source, "death_message");
    EXPECT_EQ(closed->outcome, "death");
    EXPECT_EQ(closed->death_count, 1);
    EXPECT_EQ(closed->killed_by_mob, "Atrox Young");
    EXPECT_TRUE(closed->is_open_ended);
    EXPECT_EQ(closed->end_time, at("2024-05-01T12:00:01"));
    EXPECT_EQ(manager().state(), EncounterState::idle);

    // A named encounter keeps its name; an empty killer renames nothing.
    manager().on_mob_name_detected("Feffoid");
    EXPECT_EQ(manager().on_death("Atrox Young")->mob_name, "Feffoid");
    manager().on_damage_dealt(1.0);
    EXPECT_EQ(manager().on_death("")->mob_name, "Unknown");
}

TEST_F(EncounterManagerTest, TargetChanges) {
    EXPECT_EQ(manager().on_mob_name_detected("Atrox Young", 0.6, "ocr"), nullptr);
    // Copies the pointer rather than binding a reference, so it still refers to this encounter
    // after the manager has moved on to the next.
    const auto first = manager().current_encounter();
    EXPECT_EQ(first->mob_name_source, "ocr");
    EXPECT_EQ(manager().on_mob_name_detected("Atrox Young", 0.9), nullptr);
    // The same mob again closes nothing and can only raise the confidence: 0.6 goes to 0.9, and
    // the 0.3 is ignored.
    EXPECT_EQ(manager().on_mob_name_detected("Atrox Young", 0.3), nullptr);
    EXPECT_DOUBLE_EQ(first->confidence, 0.9);

    manager().on_damage_dealt(20.0);
    advance(clock_, 2);
    // A new name ends the old encounter and returns it. With no loot recorded the outcome is a
    // timeout, although no time limit has passed.
    const auto without_loot = manager().on_mob_name_detected("Feffoid", 0.8, "reader");
    ASSERT_EQ(without_loot, first);
    EXPECT_EQ(without_loot->outcome, "timeout");
    EXPECT_EQ(without_loot->end_time, now());
    const auto second = manager().current_encounter();
    EXPECT_EQ(second->mob_name, "Feffoid");
    EXPECT_EQ(second->mob_name_source, "reader");
    // The second starts at the moment the first ended, so there is no gap between them.
    EXPECT_EQ(second->start_time, now());
    EXPECT_EQ(manager().state(), EncounterState::active);

    // With loot recorded, the same change of target closes the encounter as a kill instead.
    manager().on_loot_group(0.5);
    const auto with_loot = manager().on_mob_name_detected("Daikiba");
    EXPECT_EQ(with_loot->outcome, "kill");
    // The two closed ones; Daikiba's encounter is still open and joins the session when it closes.
    EXPECT_EQ(session_.encounters.size(), 2u);

    // Closes whatever is open without asking the clock, under an outcome of its own.
    const auto forced = manager().force_close();
    EXPECT_EQ(forced->mob_name, "Daikiba");
    EXPECT_EQ(forced->outcome, "force_closed");
}

}  // namespace
}  // namespace vardant::hunt
