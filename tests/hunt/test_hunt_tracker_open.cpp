// Open-ended encounters: deaths and timeouts that wait, merges and their
// splits, abandon and reopen, and the events of a hunt split.
#include "tests/hunt/hunt_tracker_fixture.h"

namespace vardant::hunt {
namespace {

using Rows = std::vector<std::string>;

// Follows encounters that have ended without a kill and wait as open until they are merged,
// abandoned, reopened or swept up by a stop. The tests build such encounters from shots, deaths
// and ticks, call the tracker's operations by encounter id, and compare the list in memory with
// the stored rows and the order of events. The helpers look up ids by mob name and check that the
// per-tool rows agree with the encounter totals. The last test turns to hunts and the events
// published when a change of mob splits one.
class HuntTrackerOpenTest : public HuntTrackerTest {
protected:
    std::string id_of(const char* mob, const char* outcome_or_empty = "") {
        // The mob and outcome are pasted into the SQL, so they must not contain quotes. If several
        // rows match, the one inserted first is returned.
        const std::string where =
            std::string("SELECT id FROM mob_encounters WHERE mob_name = '") + mob + "'" +
            (*outcome_or_empty ? std::string(" AND outcome = '") + outcome_or_empty + "'" : "") +
            " ORDER BY rowid LIMIT 1";
        return observer_->scalar(where);
    }
    // Every closed encounter's stored tool rows add up to its shots.
    void expect_tool_rows_match_shots() {
        // Encounters on either side of a merge are left out. The left join with coalesce also
        // catches an encounter that has shots but no tool rows at all. A row whose outcome is NULL
        // is not checked, because the comparison yields NULL.
        EXPECT_EQ(
            rows("SELECT e.id FROM mob_encounters e LEFT JOIN (SELECT encounter_id, sum(shots_fired) AS s "
                 "FROM encounter_tool_stats GROUP BY encounter_id) t ON t.encounter_id = e.id "
                 "WHERE e.outcome NOT IN ('merged') AND e.shots_fired != coalesce(t.s, 0) "
                 "AND e.merged_from IS NULL"),
            Rows{});
    }
};

TEST_F(HuntTrackerOpenTest, MergeSplitAbandonReopen) {
    live_tracker();
    test::LogCapture logs;
    shot(41.0);  // "Unknown", no tool
    advance_to("2024-05-01T12:00:20");
    // Twenty seconds without loot end the encounter as a timeout. Damage was dealt, so it stays
    // open and can still be joined to a later kill.
    tick();  // a timeout after damage waits as open
    const std::string unknown = id_of("Unknown");
    ASSERT_EQ(tracker_->open_encounters().size(), 1u);
    EXPECT_EQ(tracker_->open_encounters()[0].outcome, "timeout");

    bus_.publish(mob_target_changed_event, MobTargetReport{"Atrox Young", 0.9});
    shot(25.0);
    loot({{"Animal Oil Residue", 1.2}});
    bus_.publish(mob_target_changed_event, MobTargetReport{"Feffoid"});  // closes the Atrox as a kill
    shot(30.0);
    death("Feffoid", "2024-05-01T12:00:20");
    const std::string atrox = id_of("Atrox Young");
    const std::string feffoid = id_of("Feffoid");
    // The timeout and the Feffoid death are waiting. The Atrox had loot and closed as a kill, so
    // it is not in the list but can still be a merge target.
    ASSERT_EQ(tracker_->open_encounters().size(), 2u);

    struct Refusal {
        std::string open, target, log;
    };
    // An unknown open id, an unknown target and two different known mobs are each refused with a
    // message of their own. "Unknown" is no obstacle, as the merge further down shows.
    const Refusal refusals[] = {
        {"nope", atrox, "[Vardant.Hunt] Merge failed: open encounter nope not found"},
        {unknown, "nope", "[Vardant.Hunt] Merge failed: target encounter nope not found"},
        {feffoid, atrox, "[Vardant.Hunt] Merge failed: incompatible mobs (Feffoid \u2192 Atrox Young)"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(tracker_->merge_open_encounter(r.open, r.target));
        EXPECT_TRUE(logs.contains(r.log)) << r.log;
    }

    forget_published();
    ASSERT_TRUE(tracker_->merge_open_encounter(unknown, atrox));
    EXPECT_EQ(published_names(), (std::vector<std::string>{"hunt_encounter_ended", "open_encounter_updated",
                                                           "hunt_session_updated"}));
    EXPECT_EQ(rows("SELECT outcome, merged_into = '" + atrox +
                   "', is_open_ended FROM mob_encounters WHERE id = '" + unknown + "'"),
              (Rows{"merged|1|0"}));
    // The target takes over the figures, 41 + 25 = 66 damage and two shots, and records the merged
    // id so that the merge can be undone.
    EXPECT_EQ(
        rows("SELECT damage_dealt, shots_fired, merged_from FROM mob_encounters WHERE id = '" + atrox + "'"),
        (Rows{"66.0|2|[\"" + unknown + "\"]"}));
    // Both encounters had one shot under "Unknown", so their tool rows become one row instead of
    // two.
    EXPECT_EQ(
        rows("SELECT tool_name, shots_fired, damage_dealt FROM encounter_tool_stats WHERE encounter_id = '" +
             atrox + "'"),
        (Rows{"Unknown|2|66.0"}));
    ASSERT_EQ(tracker_->open_encounters().size(), 1u);
    EXPECT_TRUE(logs.contains("[Vardant.Hunt] Merged open encounter " + unknown.substr(0, 8) + " into " +
                              atrox.substr(0, 8)));

    EXPECT_FALSE(tracker_->split_merged_encounter(atrox, "nope"));
    EXPECT_TRUE(logs.contains("[Vardant.Hunt] Split failed: nope not found in merged_from of " + atrox));
    ASSERT_TRUE(tracker_->split_merged_encounter(atrox, unknown));
    // The split takes the merged figures out again, 66 - 41 = 25, and an emptied merged_from goes
    // back to NULL rather than to an empty list.
    EXPECT_EQ(
        rows("SELECT damage_dealt, shots_fired, merged_from FROM mob_encounters WHERE id = '" + atrox + "'"),
        (Rows{"25.0|1|NULL"}));
    // The per-tool figures stay as the merge left them.
    EXPECT_EQ(rows("SELECT shots_fired FROM encounter_tool_stats WHERE encounter_id = '" + atrox + "'"),
              (Rows{"2"}));
    // The split-off encounter gets its earlier outcome back and waits as open again, at the end of
    // the list.
    EXPECT_EQ(
        rows("SELECT outcome, merged_into, is_open_ended FROM mob_encounters WHERE id = '" + unknown + "'"),
        (Rows{"timeout|NULL|1"}));
    ASSERT_EQ(tracker_->open_encounters().size(), 2u);
    EXPECT_EQ(tracker_->open_encounters().back().id, unknown);

    ASSERT_TRUE(tracker_->abandon_open_encounter(feffoid));
    // The second call fails because the first removed the encounter from the open ones.
    EXPECT_FALSE(tracker_->abandon_open_encounter(feffoid));
    EXPECT_TRUE(logs.contains("[Vardant.Hunt] Abandoned open encounter " + feffoid.substr(0, 8) +
                              " (cost: 0.04 PED)"));
    forget_published();
    ASSERT_TRUE(tracker_->reopen_encounter(feffoid));
    EXPECT_EQ(published_names(), (std::vector<std::string>{"open_encounter_updated"}));
    EXPECT_FALSE(tracker_->reopen_encounter(atrox));  // a kill is no abandoned encounter
    // Reopening brings back the outcome from before the abandon, "death", so the encounter can be
    // handled as if it had never been given up.
    EXPECT_EQ(rows("SELECT outcome, is_open_ended FROM mob_encounters WHERE id = '" + feffoid + "'"),
              (Rows{"death|1"}));
    EXPECT_TRUE(
        logs.contains("[Vardant.Hunt] Re-opened encounter " + feffoid.substr(0, 8) + " as open-ended"));

    // Persisted again and again, the loot lines stay stored once.
    EXPECT_EQ(observer_->count("encounter_loot_items"), 1);
    bus_.publish(hunt_session_stopped_event, HuntSessionRef{});
    EXPECT_EQ(rows("SELECT outcome FROM mob_encounters WHERE is_open_ended = 1"), Rows{});
    // The stop abandons what is still open, the timeout and the reopened death. The Atrox kill
    // keeps its outcome.
    EXPECT_EQ(rows("SELECT count(*) FROM mob_encounters WHERE outcome = 'abandoned'"), (Rows{"2"}));
}

TEST_F(HuntTrackerOpenTest, DeathsMergeAutomaticallyOnlyWhenAskedAndCompatible) {
    for (const bool auto_merge : {false, true}) {
        SCOPED_TRACE(auto_merge);
        // The last pass ended without a stop, so a new tracker would resume its session and its
        // open encounters, and the counts below would be wrong.
        observer_->exec(
            "DELETE FROM combat_event_details; DELETE FROM encounter_tool_stats; "
            "DELETE FROM encounter_loot_items; DELETE FROM mob_encounters; DELETE FROM hunts; "
            "DELETE FROM hunt_sessions;");
        config_.set_auto_merge_deaths(auto_merge);
        live_tracker();
        shot(25.0);
        death("Atrox Young", "2024-05-01T12:00:00");
        shot(30.0);
        death("Atrox Young", "2024-05-01T12:00:00");
        // Both deaths are by the same mob. With the option on, they become one open encounter with
        // two deaths and two shots; with it off, each waits by itself.
        EXPECT_EQ(tracker_->open_encounters().size(), auto_merge ? 1u : 2u);
        if (auto_merge) {
            const auto open = tracker_->open_encounters()[0];
            EXPECT_EQ(open.death_count, 2);
            EXPECT_EQ(open.shots_fired, 2);
            EXPECT_EQ(rows("SELECT outcome, merged_into = '" + open.id +
                           "' FROM mob_encounters WHERE id != '" + open.id + "'"),
                      (Rows{"merged|1"}));
        }
        // Feffoid does not match the waiting Atrox Young, so even with merging on this death stays
        // separate: 1 + 1 = 2 open, or 2 + 1 = 3 with it off.
        shot(10.0);
        death("Feffoid", "2024-05-01T12:00:00");  // another mob opens one more
        EXPECT_EQ(tracker_->open_encounters().size(), auto_merge ? 2u : 3u);
        expect_tool_rows_match_shots();
        tracker_.reset();
    }
}

TEST_F(HuntTrackerOpenTest, ASplitPublishesTheOldHuntsEndFirst) {
    config_.set_hunt_split_mob_threshold(3);
    live_tracker();
    bus_.publish(hunt_session_started_event, HuntSessionStart{.primary_mob = "Atrox Young"});
    shot(25.0);  // named after the session's mob
    // The new target closes the Atrox encounter, which gives the hunt its first mob. The three
    // kills in the loop then have to outweigh it.
    bus_.publish(mob_target_changed_event, MobTargetReport{"Daikiba"});
    for (int i = 0; i < 3; ++i) {
        if (i > 0) bus_.publish(mob_target_changed_event, MobTargetReport{"Daikiba"});
        shot(30.0);
        loot({{"Animal Oil Residue", 1.0}});
        clock_.advance(std::chrono::seconds(20));
        // Only the third tick reaches the threshold of 3. Clearing the events just before it
        // leaves exactly those of the split.
        if (i == 2) forget_published();
        tick();
    }
    EXPECT_EQ(published_names(), (std::vector<std::string>{"hunt_ended", "hunt_split", "hunt_started",
                                                           "hunt_encounter_ended", "hunt_session_updated"}));
    // The payload is compared as text, which fixes the order of its keys as well as their values.
    EXPECT_EQ(write_json(published(std::string(EVENT_HUNT_SPLIT))[0].payload),
              R"({"reason":"mob_type_change","old_mob":"Atrox Young","new_mob":"Daikiba"})");
    EXPECT_EQ(rows("SELECT primary_mob, end_time IS NOT NULL FROM hunts ORDER BY start_time, rowid"),
              (Rows{"Atrox Young|1", "Daikiba|0"}));
    // The old hunt ends at the start of the encounter that split it, which opens the new one.
    EXPECT_EQ(observer_->scalar("SELECT count(*) FROM hunts h JOIN mob_encounters e ON e.hunt_id = h.id "
                                "WHERE h.primary_mob = 'Daikiba' AND e.start_time = h.start_time"),
              "1");
    // No encounter may fall between the two hunts when the split moves the boundary.
    EXPECT_EQ(observer_->scalar("SELECT count(*) FROM mob_encounters WHERE hunt_id IS NULL"), "0");
}

}  // namespace
}  // namespace vardant::hunt
