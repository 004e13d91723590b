// The hunt tracker end to end in one process: sessions, shots with their tool
// and cost, hunts, deaths, stops, restore, and the failures it must survive.
#include "tests/hunt/hunt_tracker_fixture.h"

namespace vardant::hunt {
namespace {

using chat::MessageType;
using Rows = std::vector<std::string>;

// Drives a whole tracker through bus events, a fake clock and hand-fired timer ticks, then
// compares the stored rows, the published events and the log. The usual path is a shot that opens
// a session and an encounter, loot or a death that decides its outcome, and a tick, a target
// change or a stop that closes it. Hunts are stored when an encounter closes, not when it opens.
// Several tests drop the tracker without a stop, which leaves its session unfinished for the next
// tracker to resume. Others install SQL triggers to make a chosen write fail.
TEST_F(HuntTrackerTest, NothingBeforeTheCatchupThenAnAutomaticStart) {
    make_tracker();
    // A shot read before the catch-up has finished must neither publish anything nor store a
    // session.
    shot(25.0);
    EXPECT_TRUE(published().empty());
    EXPECT_EQ(observer_->count("hunt_sessions"), 0);

    bus_.publish(chat::catchup_complete_event);
    bus_.publish(chat::catchup_complete_event);  // a second one changes nothing
    shot(25.0);
    const auto started = published(std::string(EVENT_HUNT_SESSION_STARTED));
    ASSERT_EQ(started.size(), 1u);
    const std::string id = started[0].payload["session_id"];
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(tracker_->running_session_id(), id);
    // An automatic start takes its time from the clock and knows neither loadout nor mob, so both
    // stay NULL until something reports them.
    EXPECT_EQ(rows("SELECT start_time, loadout_id, primary_mob, end_time FROM hunt_sessions"),
              (Rows{"2024-05-01T12:00:00|NULL|NULL|NULL"}));
    EXPECT_TRUE(timer_->armed());
}

TEST_F(HuntTrackerTest, OneKill) {
    live_tracker();
    one_kill();
    // The encounter's loot of 1.7 includes the blacklisted ammo, 1.2 + 0.5. Its cost is three
    // shots at 0.04, and the damage is 25 + 33 + 90 = 148.
    EXPECT_EQ(
        rows("SELECT mob_name, mob_name_source, start_time, end_time, hunt_id IS NOT NULL, damage_dealt, "
             "damage_taken, loot_total_ped, shots_fired, critical_hits, round(cost, 6), confidence, "
             "target_avoids, outcome, is_open_ended FROM mob_encounters"),
        (Rows{"Unknown|interpolated|2024-05-01T12:00:00|2024-05-01T12:00:20|1|148.0|12.0|1.7|3|1|0.12|0.5|1|"
              "kill|0"}));
    // Inference names the tool on the single combat events only. The per-tool row stays under
    // "Unknown", since no tool was ever reported.
    EXPECT_EQ(rows("SELECT tool_name, shots_fired, damage_dealt, critical_hits FROM encounter_tool_stats"),
              (Rows{"Unknown|3|148.0|1"}));
    EXPECT_EQ(rows("SELECT amount, event_type, tool_name, tool_source, inferred_confidence FROM "
                   "combat_event_details ORDER BY amount"),
              (Rows{"25.0|damage_dealt|Calder BLP Carbine (L)|inferred|0.825",
                    "33.0|damage_dealt|Calder BLP Carbine (L)|inferred|0.825",
                    "90.0|critical_hit|Calder BLP Carbine (L)|inferred|0.825"}));
    EXPECT_EQ(
        rows("SELECT item_name, quantity, value_ped, is_blacklisted, is_refining_output, is_in_loot_table "
             "FROM encounter_loot_items ORDER BY id"),
        (Rows{"Animal Oil Residue|120|1.2|0|0|1", "Universal Ammo|50|0.5|1|0|1"}));
    EXPECT_EQ(rows("SELECT start_time, end_time, primary_mob FROM hunts"),
              (Rows{"2024-05-01T12:00:00|NULL|Unknown"}));

    const auto summaries = published(std::string(EVENT_HUNT_SESSION_UPDATED));
    ASSERT_FALSE(summaries.empty());
    const Json& last = summaries.back().payload;
    EXPECT_EQ(last["kills"], 1);
    EXPECT_EQ(last["deaths"], 0);
    EXPECT_DOUBLE_EQ(last["damage_dealt"].get<double>(), 148.0);
    EXPECT_DOUBLE_EQ(last["damage_taken"].get<double>(), 12.0);
    // The summary leaves blacklisted loot out, so it shows 1.2 where the encounter row has 1.7.
    // The return below follows from that: 1.2 / 0.12 = 1000 %.
    EXPECT_DOUBLE_EQ(last["loot_total"].get<double>(), 1.2);
    EXPECT_DOUBLE_EQ(last["total_cost"].get<double>(), 0.12);
    EXPECT_EQ(last["hunt_count"], 1);
    EXPECT_DOUBLE_EQ(last["hunts"][0]["return_pct"].get<double>(), 1000.0);

    // The close publishes the hunt's start, then the encounter, then the summary.
    const auto names = published_names();
    const auto started = std::find(names.begin(), names.end(), std::string(EVENT_HUNT_STARTED));
    ASSERT_NE(started, names.end());
    // Comparing everything from hunt_started to the end also proves that nothing is published
    // after the summary.
    EXPECT_EQ(std::vector<std::string>(started, names.end()),
              (std::vector<std::string>{"hunt_started", "hunt_encounter_ended", "hunt_session_updated"}));
}

TEST_F(HuntTrackerTest, DeathThenStop) {
    live_tracker();
    one_kill();
    advance_to("2024-05-01T12:00:30");
    shot(41.0);  // fits no interval
    advance_to("2024-05-01T12:00:31");
    death("Atrox Young", "2024-05-01T12:00:31");
    // A death does not finish the encounter for good. It stays open, now named after the killer,
    // so that it can still be merged or abandoned.
    ASSERT_EQ(tracker_->open_encounters().size(), 1u);
    EXPECT_EQ(tracker_->open_encounters()[0].mob_name, "Atrox Young");
    // 41 lies just above the carbine's 20 to 40, so the shot has no tool, no confidence and no
    // cost.
    EXPECT_EQ(
        rows(
            "SELECT tool_name, tool_source, inferred_confidence FROM combat_event_details WHERE amount = 41"),
        (Rows{"NULL|NULL|0.0"}));

    advance_to("2024-05-01T12:01:00");
    bus_.publish(hunt_session_stopped_event, HuntSessionRef{*tracker_->running_session_id()});
    EXPECT_FALSE(tracker_->running_session_id());
    EXPECT_TRUE(tracker_->open_encounters().empty());
    EXPECT_FALSE(timer_->armed());
    // The stop turns the waiting death into an abandoned encounter but keeps its end at the time
    // of death, 12:00:31, with the death count and killer intact. Only the hunt and the session
    // end at the time of the stop.
    EXPECT_EQ(
        rows(
            "SELECT mob_name, mob_name_source, end_time, outcome, is_open_ended, death_count, killed_by_mob, "
            "cost FROM mob_encounters WHERE damage_dealt = 41"),
        (Rows{"Atrox Young|death_message|2024-05-01T12:00:31|abandoned|0|1|Atrox Young|0.0"}));
    EXPECT_EQ(rows("SELECT tool_name, shots_fired, damage_dealt, critical_hits FROM encounter_tool_stats "
                   "ORDER BY damage_dealt"),
              (Rows{"Unknown|1|41.0|0", "Unknown|3|148.0|1"}));
    // The total stays at the 0.12 of the kill, because the unmatched shot added nothing.
    EXPECT_EQ(rows("SELECT end_time, round(total_cost, 6) FROM hunts"), (Rows{"2024-05-01T12:01:00|0.12"}));
    EXPECT_EQ(rows("SELECT end_time, notes FROM hunt_sessions"), (Rows{"2024-05-01T12:01:00|NULL"}));
}

TEST_F(HuntTrackerTest, DeathLinesAreConvertedToUtc) {
    for (const int offset : {120, -300}) {
        SCOPED_TRACE(offset);
        // The session of the previous pass was never stopped, so its rows would be resumed by the
        // next tracker. They are deleted while no tracker exists.
        observer_->exec(
            "DELETE FROM combat_event_details; DELETE FROM encounter_tool_stats; "
            "DELETE FROM mob_encounters; DELETE FROM hunts; DELETE FROM hunt_sessions;");
        offset_minutes_ = offset;
        live_tracker();
        advance_to("2024-05-01T12:00:30");
        shot(41.0);
        advance_to("2024-05-01T12:00:31");
        // The death line carries local time: 14:00:31 for an offset of 120 minutes and 07:00:31
        // for -300. Both have to be stored as 12:00:31 UTC.
        const auto local = at("2024-05-01T12:00:31") + std::chrono::minutes(offset);
        death("Atrox Young", hunt_time_text(local).c_str());
        EXPECT_EQ(rows("SELECT end_time FROM mob_encounters"), (Rows{"2024-05-01T12:00:31"}));
        tracker_.reset();
    }
}

TEST_F(HuntTrackerTest, AStopThatCannotBeStoredStillEndsTheSession) {
    live_tracker();
    test::LogCapture logs;
    shot(25.0);
    const std::string first = *tracker_->running_session_id();
    // The trigger blocks updates only, so the end of the session cannot be written while a new
    // session can still be inserted.
    observer_->exec(
        "CREATE TRIGGER no_end BEFORE UPDATE ON hunt_sessions BEGIN SELECT RAISE(ABORT, 'no end'); END;");
    bus_.publish(hunt_session_stopped_event, HuntSessionRef{first});
    EXPECT_TRUE(logs.find_containing("Error in callback for 'hunt_session_stopped': ").has_value());
    // The error reaches the bus, which logs it, but the tracker has let go of the session and its
    // timer all the same. Otherwise the next shot would be counted into a session the user had
    // stopped.
    EXPECT_FALSE(tracker_->running_session_id());
    EXPECT_FALSE(timer_->armed());
    shot(25.0);
    ASSERT_TRUE(tracker_->running_session_id());
    EXPECT_NE(*tracker_->running_session_id(), first);
}

TEST_F(HuntTrackerTest, RowsRemovedUnderARunningSession) {
    live_tracker();
    shot(25.0);
    const std::string first = *tracker_->running_session_id();
    test::LogCapture logs;
    // This removes the session's row while the tracker still holds its id in memory.
    db_->clear_parsed_data();
    // The first shot finds the session gone, logs it and starts a new one. The second belongs to
    // that new session, so the message must appear once and one session row must exist.
    shot(25.0);
    shot(25.0);
    EXPECT_EQ(logs.lines_starting("[Vardant.Hunt] Session " + first + " no longer stored").size(), 1u);
    EXPECT_FALSE(logs.find_containing("Error in callback").has_value());
    ASSERT_TRUE(tracker_->running_session_id());
    EXPECT_NE(*tracker_->running_session_id(), first);
    EXPECT_EQ(observer_->count("hunt_sessions"), 1);
}

TEST_F(HuntTrackerTest, InactivityTimeout) {
    live_tracker();
    test::LogCapture logs;
    shot(25.0);
    advance_to("2024-05-01T12:00:20");
    // Closing an encounter is not activity: the hour keeps counting from the shot at 12:00:00, not
    // from this tick.
    tick();  // closes the encounter
    advance_to("2024-05-01T13:00:00");
    tick();
    // Exactly 3600 s is still within the limit. The session ends only once the limit is exceeded,
    // here by one microsecond.
    EXPECT_TRUE(tracker_->running_session_id());
    clock_.advance(std::chrono::microseconds(1));
    tick();
    EXPECT_FALSE(tracker_->running_session_id());
    EXPECT_TRUE(logs.contains("[Vardant.Hunt] Session auto-timeout after 1:00:00.000001 inactivity"));
    const auto timeouts = published(std::string(EVENT_SESSION_AUTO_TIMEOUT));
    ASSERT_EQ(timeouts.size(), 1u);
    EXPECT_DOUBLE_EQ(timeouts[0].payload["inactivity_seconds"].get<double>(), 3600.000001);
    EXPECT_FALSE(timer_->armed());
}

TEST_F(HuntTrackerTest, AFailingTickIsLoggedAndTheNextOneStillRuns) {
    live_tracker();
    test::LogCapture logs;
    shot(25.0);
    // Closing an encounter updates its row, so this trigger makes the tick fail in the middle of
    // its work.
    observer_->exec(
        "CREATE TRIGGER no_close BEFORE UPDATE ON mob_encounters BEGIN SELECT RAISE(ABORT, 'busy'); END;");
    advance_to("2024-05-01T12:00:20");
    tick();
    EXPECT_TRUE(logs.find_containing("[Vardant.Hunt] Timeout checker error: ").has_value());
    // The tick has to re-arm the timer even after an error, or no later timeout would ever be
    // noticed.
    ASSERT_TRUE(timer_->armed());
    // The failed unit took back the hunt it would have started with the encounter.
    EXPECT_EQ(observer_->count("hunts"), 0);
    // Events of the failed unit are held back too, so listeners do not hear of a hunt that was
    // rolled back.
    EXPECT_TRUE(published(std::string(EVENT_HUNT_STARTED)).empty());
    // The trigger is still in place, so this covers a tick that follows a failed one.
    tick();
    EXPECT_TRUE(timer_->armed());
}

TEST_F(HuntTrackerTest, GlobalsMatchTheFlooredRawLoot) {
    config_.set_hunt_split_mob_threshold(3);
    live_tracker();
    shot(1.0);  // starts the session
    struct Case {
        double loot;
        const char* target;
        bool hof;
        bool marks;
    };
    // The announced value is a whole 52, compared with the loot rounded down. 52.79 gives 52 and
    // matches, while 51.99 gives 51 and does not, though rounding to nearest would reverse both.
    // The target matches without regard to case and may be just a part of the mob's name. In the
    // last case the value fits but the mob does not.
    const Case cases[] = {
        {52.79, "atrox", false, true},
        {51.99, "Atrox", false, false},
        {52.0, "ATROX YOUNG", true, true},
        {52.5, "Feffoid", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loot);
        bus_.publish(mob_target_changed_event, MobTargetReport{"Atrox Young"});
        shot(25.0);
        loot({{"Animal Oil Residue", c.loot}});
        chat::GlobalEvent global;
        global.target_name = c.target;
        global.value = 52;
        // The is_ath flag of the chat event is what sets is_hof on the encounter.
        global.is_ath = c.hof;
        bus_.publish(chat::global_event, global);
        const std::string marks = c.marks ? (c.hof ? "1|1" : "1|0") : "0|0";
        advance_to("2024-05-01T12:00:30");
        bus_.publish(mob_target_changed_event, MobTargetReport{"Someone Else"});  // closes it
        // The clock is set back after each case, so times cannot tell the rows apart. The highest
        // rowid is the encounter just closed.
        EXPECT_EQ(rows("SELECT is_global, is_hof FROM mob_encounters WHERE mob_name = 'Atrox Young' "
                       "ORDER BY rowid DESC LIMIT 1"),
                  (Rows{marks}));
        advance_to("2024-05-01T12:00:00");
    }
}

TEST_F(HuntTrackerTest, ARestartResumesTheSession) {
    config_.set_hunt_split_mob_threshold(3);
    live_tracker();
    one_kill();
    advance_to("2024-05-01T12:00:30");
    shot(41.0);
    advance_to("2024-05-01T12:00:31");
    death("Atrox Young", "2024-05-01T12:00:31");
    // The marks are written straight into the table, so they can reach the replayed events below
    // only by being read back from it.
    observer_->exec("UPDATE mob_encounters SET is_global = 1, is_hof = 1 WHERE outcome = 'kill'");
    advance_to("2024-05-01T12:00:35");
    shot(41.0);  // in progress when the program ends
    const std::string session = *tracker_->running_session_id();
    // Destroying the tracker is not a stop: the session stays unfinished in the database, and the
    // last encounter has no end.
    tracker_.reset();
    forget_published();

    test::LogCapture logs;
    advance_to("2024-05-01T12:00:40");
    live_tracker();
    EXPECT_EQ(tracker_->running_session_id(), session);
    const auto names = published_names();
    // The restore replays the session to listeners in order: its start, the three stored
    // encounters, then one summary.
    EXPECT_EQ(names, (std::vector<std::string>{"hunt_session_started", "hunt_encounter_ended",
                                               "hunt_encounter_ended", "hunt_encounter_ended",
                                               "hunt_session_updated"}));
    const auto ended = published(std::string(EVENT_HUNT_ENCOUNTER_ENDED));
    EXPECT_TRUE(ended[0].payload["is_global"].get<bool>());
    EXPECT_TRUE(ended[0].payload["is_hof"].get<bool>());
    ASSERT_EQ(tracker_->open_encounters().size(), 1u);  // the death is open again
    EXPECT_EQ(tracker_->open_encounters()[0].outcome, "death");
    // The interrupted encounter ends at 12:00:35, when its only shot was fired, and not at the
    // restart at 12:00:40. It is abandoned and gets no hunt, but its shot and damage are kept.
    EXPECT_EQ(
        rows("SELECT end_time, outcome, is_open_ended, hunt_id IS NULL, shots_fired, damage_dealt, cost "
             "FROM mob_encounters WHERE start_time = '2024-05-01T12:00:35'"),
        (Rows{"2024-05-01T12:00:35|abandoned|0|1|1|41.0|0.0"}));
    EXPECT_EQ(rows("SELECT t.tool_name, t.shots_fired, t.damage_dealt FROM encounter_tool_stats t JOIN "
                   "mob_encounters e "
                   "ON e.id = t.encounter_id WHERE e.start_time = '2024-05-01T12:00:35'"),
              (Rows{"Unknown|1|41.0"}));
    EXPECT_TRUE(logs.find_containing("[Vardant.Hunt] Closed interrupted encounter ").has_value());
    EXPECT_TRUE(logs.contains("[Vardant.Hunt] Session restored: 3 encounters, 1 hunts"));

    // The restored signature prices the next shot; the last hunt goes on.
    advance_to("2024-05-01T12:00:41");
    shot(35.0);
    advance_to("2024-05-01T12:00:42");
    loot({{"Animal Oil Residue", 3.0}});
    advance_to("2024-05-01T12:01:00");
    // This closes the new kill into the hunt from before the restart, so the count stays at one.
    tick();
    EXPECT_EQ(observer_->count("hunts"), 1);
    EXPECT_EQ(
        rows("SELECT tool_name, round(inferred_confidence, 12) FROM combat_event_details WHERE amount = 35"),
        (Rows{"Calder BLP Carbine (L)|0.825"}));
}

TEST_F(HuntTrackerTest, ARestoreSeedsTheMobWindowWithTheLastHunt) {
    // With a threshold of 3, it takes three Feffoid encounters in a row to replace the hunt's mob.
    config_.set_hunt_split_mob_threshold(3);
    live_tracker();
    const auto feffoid_kill = [&] {
        bus_.publish(mob_target_changed_event, MobTargetReport{"Feffoid"});
        shot(25.0);
        loot({{"Feffoid Skin", 1.0}});
        // Sixteen seconds without action are enough for the tick to close the encounter.
        clock_.advance(std::chrono::seconds(16));
        tick();
    };
    shot(25.0);
    death("Atrox Young", "2024-05-01T12:00:00");  // the first hunt's mob
    feffoid_kill();
    feffoid_kill();
    // Two Feffoids are one short of the threshold. The third comes after the restart, so a split
    // then proves that the earlier two were remembered.
    EXPECT_TRUE(published(std::string(EVENT_HUNT_SPLIT)).empty());
    tracker_.reset();

    live_tracker();
    // The window holds Atrox Young, Feffoid, Feffoid again: one more Feffoid takes over.
    feffoid_kill();
    const auto splits = published(std::string(EVENT_HUNT_SPLIT));
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_EQ(splits[0].payload["old_mob"], "Atrox Young");
    EXPECT_EQ(splits[0].payload["new_mob"], "Feffoid");
}

// The loadout page's record as its event carries it (cost in PEC).
struct StatsRecord {
    double total_damage = 40, damage_interval_min = 20, damage_interval_max = 40, crit_damage = 1.5, cost = 4;
};
// This type is local to the test, so follow_active_loadout cannot know it by name and has to work
// with whatever record the event carries. Renaming a field here can break that call.
struct LoadoutChange {
    Json loadout;
    std::string weapon_name;
    std::optional<StatsRecord> stats;
};
inline constexpr Event<LoadoutChange> loadout_change_event{EVENT_ACTIVE_LOADOUT_CHANGED};

TEST_F(HuntTrackerTest, TheActiveLoadoutEventReachesTheTrackerBeforeAndDuringASession) {
    make_tracker();
    tracker_->follow_active_loadout(loadout_change_event);
    // Without a session the weapon's signature is still loaded, so the first shot of a later
    // session can already be priced. Only the session event is left out.
    bus_.publish(loadout_change_event,
                 LoadoutChange{Json::object(), "Calder BLP Carbine (L)", StatsRecord{}});
    EXPECT_TRUE(published(std::string(EVENT_SESSION_LOADOUT_UPDATED)).empty());  // no session yet
    EXPECT_DOUBLE_EQ(tracker_->tool_inference().get_cost_per_shot("Calder BLP Carbine (L)"), 0.04);

    bus_.publish(chat::catchup_complete_event);
    shot(25.0);
    // Clearing the loadout during a session, with no weapon and no stats, still counts as a change
    // and is announced once.
    bus_.publish(loadout_change_event, LoadoutChange{Json::object(), "", std::nullopt});
    EXPECT_EQ(published(std::string(EVENT_SESSION_LOADOUT_UPDATED)).size(), 1u);
    EXPECT_EQ(rows("SELECT tool_source, round(inferred_confidence, 3) FROM combat_event_details"),
              (Rows{"inferred|0.825"}));
}

TEST_F(HuntTrackerTest, HostileNamesAreOnlyValues) {
    live_tracker();
    test::LogCapture logs;
    // The quote and parenthesis would end a string literal if the name were pasted into SQL. The
    // queries on hunts below would then fail for want of the table.
    const std::string hostile = "x'); DROP TABLE hunts;--";
    shot(25.0);
    death("Evil\x1b[2JMob", "2024-05-01T12:00:00");
    // The log shows the escape character as visible text, while the database keeps the name byte
    // for byte.
    EXPECT_TRUE(logs.find_containing("Player died to Evil\\x1b[2JMob").has_value());
    bus_.publish(mob_target_changed_event, MobTargetReport{hostile});
    shot(10.0);
    loot({{"Animal Oil Residue", 1.0}});
    // A reference without an id applies to the running session. Ending the hunt also closes the
    // encounter in progress, which puts both names into the table.
    bus_.publish(hunt_end_requested_event, HuntSessionRef{});
    EXPECT_EQ(rows("SELECT mob_name FROM mob_encounters ORDER BY start_time, rowid"),
              (Rows{"Evil\x1b[2JMob", hostile}));
    EXPECT_EQ(rows("SELECT primary_mob FROM hunts"), (Rows{"Evil\x1b[2JMob"}));
    EXPECT_FALSE(logs.find_containing("Error in callback").has_value());
}

}  // namespace
}  // namespace vardant::hunt
