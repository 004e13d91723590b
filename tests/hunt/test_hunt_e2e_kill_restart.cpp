// Kills and crashes of the harness, then restarts: the hunt tables never hold
// a half-written step. A crash inside every commit that touches a hunt table,
// then ten kills at seeded random moments; after each restart the same
// invariants hold.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/hunt_harness_run.h"

namespace vardant::hunt {
namespace {

using namespace std::chrono_literals;
using Rows = std::vector<std::string>;

// A restart that stops the session and quits.
void restart_and_stop(const std::filesystem::path& folder) {
    test::write_file(folder / "commands.txt", "stop-session\nrows\nquit\n");
    // Runs on the folder the crashed or killed run left behind, with --resume, so the harness has
    // to pick up whatever state was committed there.
    test::ProcessRunner run(harness_run(
        folder, "death_stop",
        {"--resume", "--clock", "2024-05-01T12:01:00", "--commands", (folder / "commands.txt").string()}));
    // A failed ASSERT returns from this helper but not from the calling test, which goes on to
    // check the tables.
    ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(0)) << run.stderr_text() << run.stdout_text();
}

// Each query selects the rows that break a rule, so an empty result is the pass. It expects
// restart_and_stop to have run before, since it also demands that no session is open.
void expect_whole_steps(const std::filesystem::path& folder) {
    test::SqliteObserver db(folder / "work" / "hunt.db");
    EXPECT_EQ(
        db.rows(
            "SELECT id FROM combat_event_details WHERE encounter_id NOT IN (SELECT id FROM mob_encounters)"),
        Rows{});
    EXPECT_EQ(db.rows("SELECT id FROM mob_encounters WHERE end_time IS NULL"), Rows{});
    // An encounter's shot count must match both the sum over its tools and the number of its event
    // details. The sum over no rows is NULL, and a comparison with NULL selects nothing; coalesce
    // makes it 0, so an encounter with shots but no tool rows is reported.
    EXPECT_EQ(
        db.rows("SELECT e.id FROM mob_encounters e WHERE e.shots_fired != coalesce((SELECT sum(shots_fired) "
                "FROM encounter_tool_stats t WHERE t.encounter_id = e.id), 0) OR e.shots_fired != "
                "(SELECT count(*) FROM combat_event_details d WHERE d.encounter_id = e.id)"),
        Rows{});
    // In this scenario a kill has two loot rows that add up to the encounter's total. The 1e-9
    // allows for rounding in the floating-point sum.
    EXPECT_EQ(
        db.rows("SELECT e.id FROM mob_encounters e WHERE e.outcome = 'kill' AND ((SELECT count(*) FROM "
                "encounter_loot_items l WHERE l.encounter_id = e.id) != 2 OR abs((SELECT sum(value_ped) FROM "
                "encounter_loot_items l WHERE l.encounter_id = e.id) - e.loot_total_ped) > 1e-9)"),
        Rows{});
    // The same item twice in one encounter would mean that its loot was stored again after the
    // restart.
    EXPECT_EQ(
        db.rows("SELECT encounter_id, item_name FROM encounter_loot_items GROUP BY encounter_id, item_name "
                "HAVING count(*) > 1"),
        Rows{});
    EXPECT_EQ(db.count("hunt_sessions WHERE end_time IS NULL"), 0);
}

TEST(HuntKillRestart, KilledWhileAnEncounterRuns) {
    test::TempDir folder;
    {
        // The inner scope ends the first runner before the second one opens the same folder.
        test::ProcessRunner run(harness_run(folder.path(), "kill_restart"));
        ASSERT_TRUE(run.wait_for_stdout("\nhold\n", 120s)) << run.stderr_text() << run.stdout_text();
        run.send_signal(SIGKILL);
        // A death by signal is reported as 128 plus the signal's number: SIGKILL is 9, so 137.
        ASSERT_EQ(run.wait_for_exit(test::kProcessEnd), std::optional<int>(128 + SIGKILL));
    }
    test::ProcessRunner run(
        harness_run(folder.path(), "kill_restart", {"--resume", "--clock", "2024-05-01T12:00:40"}));
    ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(0)) << run.stderr_text() << run.stdout_text();
    EXPECT_EQ(rows_block(run.stdout_text()), read_text(scenario_dir("kill_restart") / "expected_rows.txt"));
}

TEST(HuntKillRestart, ACrashInsideEveryCommit) {
    // The commits that change a hunt table, counted as the harness counts them.
    std::vector<int> crash_points;
    {
        test::TempDir folder;
        test::ProcessRunner run(harness_run(folder.path(), "death_stop", {"--trace-commits"}));
        ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(0)) << run.stderr_text();
        // The captured number is the one after "hunt", not the commit's overall number; lines of
        // commits without that part do not match.
        const std::regex hunt_commit(R"(commit \d+ \(hunt (\d+)\): .*)");
        std::istringstream lines(run.stdout_text());
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_match(line, match, hunt_commit)) crash_points.push_back(std::stoi(match[1]));
        }
    }
    // Keeps the loop below from passing on an empty or nearly empty list.
    ASSERT_GE(crash_points.size(), 5u);
    for (const int commit : crash_points) {
        SCOPED_TRACE(commit);
        test::TempDir folder;
        {
            test::ProcessRunner run(
                harness_run(folder.path(), "death_stop", {"--crash-at-commit", std::to_string(commit)}));
            // The distinct status shows that the run ended at the crash point; a run that went
            // through to its normal end would give 0.
            ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(86)) << run.stderr_text();
        }
        restart_and_stop(folder.path());
        expect_whole_steps(folder.path());
    }
}

TEST(HuntKillRestart, KillsAtRandomMoments) {
    const unsigned seed = std::random_device{}();
    // The seed is printed and traced, so the delays of a failed run can be produced again.
    std::printf("seed %u\n", seed);
    std::mt19937 random(seed);
    for (int i = 0; i < 10; ++i) {
        // Gives 0 to 1499 ms, counted from the moment the harness prints "live".
        const auto delay = std::chrono::milliseconds(random() % 1500);
        SCOPED_TRACE(testing::Message()
                     << "seed " << seed << ", run " << i << ", kill after " << delay.count() << " ms");
        test::TempDir folder;
        {
            test::ProcessRunner run(harness_run(folder.path(), "death_stop"));
            run.wait_for_stdout("live\n", 60s);
            std::this_thread::sleep_for(delay);  // the moment of the kill is the test's input, not a wait
            run.send_signal(SIGKILL);
            // The status is not compared, because a short scenario may end by itself before a late
            // kill arrives.
            run.wait_for_exit(60s);
        }
        restart_and_stop(folder.path());
        expect_whole_steps(folder.path());
    }
}

}  // namespace
}  // namespace vardant::hunt
