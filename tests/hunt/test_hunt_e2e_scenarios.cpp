// Scenarios through the real watcher into the real database, by the harness:
// each gives the rows of its expected_rows.txt, and one_kill's last summary
// holds the hand-computed figures.
//
// Those figures come from the real loadout calculator: the contract scripts
// run by vardant-js-host over hunt-ranged (tests/fixtures/hunt/loadouts.json)
// and the reference lists the fake serves.
//   - Weapon "Calder BLP Carbine (L)" in weapons.json: Damage Impact 12 +
//     Burn 28 = 40, times (1 + 0.1 x 0 damage enhancers) and (1 + 0 % bonus
//     damage) = total 40; the interval is half of it to all of it, 20-40.
//   - Crit damage 1 + the record's BonusCritDamage 50 / 100 = 1.5.
//   - Cost Decay 3.2 + AmmoBurn 80 / 100 = 4 PEC, which the hunt keeps as
//     0.04 PED a shot: session_loadouts "0.04|20.0|40.0|snapshot|1.5".
//   - one_kill fires 3 shots: 3 x 0.04 = 0.12 PED; its 1.2 PED of counted
//     loot (Universal Ammo is blacklisted) is then a return of 1000 %.
// The rows also show that the whole record was read: without its Properties
// the crit damage is 1.0, the critical 90 is then not inferred as this
// weapon's, and both the snapshot row and the encounter's cost (0.08) change.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "client/core/json.h"
#include "tests/hunt/hunt_harness_run.h"
#include "tests/support/fake_service_process.h"

namespace vardant::hunt {
namespace {

using namespace std::chrono_literals;

TEST(HuntScenarios, RowsOfEachScenarioOnTheRealCalculator) {
    for (const char* scenario : {"one_kill", "death_stop", "global_split"}) {
        SCOPED_TRACE(scenario);
        test::FakeServiceProcess service({}, 10s, test::env_path("HUNT_SERVICE"));
        test::TempDir folder;
        test::ProcessRunner run(calculator_harness_run(folder.path(), scenario, service.site_base()));
        ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(0)) << run.stderr_text() << run.stdout_text();
        EXPECT_EQ(rows_block(run.stdout_text()), read_text(scenario_dir(scenario) / "expected_rows.txt"))
            << run.stderr_text();
        // The snapshot asked the service for the calculator's lists.
        EXPECT_TRUE(service.wait_for_line("GET /pub/weapons 200"));
        EXPECT_TRUE(service.wait_for_line("GET /pub/effects 200"));

        if (std::string(scenario) == "global_split") {
            // At the split: the old hunt ends, the split, the new hunt, then its first encounter.
            std::vector<std::string> names;
            std::string split;
            std::istringstream lines(run.stdout_text());
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("{", 0) != 0) continue;
                const Json event = Json::parse(line);
                names.push_back(event["event"]);
                if (event["event"] == "hunt_split") split = write_json(event["payload"]);
            }
            const auto at = std::find(names.begin(), names.end(), "hunt_split");
            ASSERT_TRUE(at != names.end() && at != names.begin() && names.end() - at >= 4);
            EXPECT_EQ(std::vector<std::string>(at - 1, at + 4),
                      (std::vector<std::string>{"hunt_ended", "hunt_split", "hunt_started",
                                                "hunt_encounter_ended", "hunt_session_updated"}));
            EXPECT_EQ(split, R"({"reason":"mob_type_change","old_mob":"Atrox Young","new_mob":"Daikiba"})");
        }
        if (std::string(scenario) != "one_kill") continue;
        Json last;
        std::istringstream lines(run.stdout_text());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("{", 0) != 0) continue;
            const Json event = Json::parse(line);
            if (event["event"] == "hunt_session_updated") last = event["payload"];
        }
        ASSERT_TRUE(last.is_object());
        EXPECT_EQ(last["kills"], 1);
        EXPECT_EQ(last["deaths"], 0);
        EXPECT_EQ(write_json(last["damage_dealt"]), "148.0");
        EXPECT_EQ(write_json(last["damage_taken"]), "12.0");
        EXPECT_DOUBLE_EQ(last["loot_total"].get<double>(), 1.2);
        EXPECT_DOUBLE_EQ(last["total_cost"].get<double>(), 0.12);
        EXPECT_EQ(last["hunt_count"], 1);
        EXPECT_DOUBLE_EQ(last["hunts"][0]["return_pct"].get<double>(), 1000.0);
    }
}

// The same scenario with the data client on the standalone fake answering the
// hunt fixtures: the loot filter loads its refining products and the rows stay
// as computed by hand.
TEST(HuntScenarios, WithTheDataService) {
    test::FakeServiceProcess service({}, 10s, test::fixtures_dir() / "hunt" / "service");
    test::TempDir folder;
    test::write_file(folder.path() / "c.json", write_json(Json{{"api_base_url", service.site_base() + "/pub"},
                                                               {"vardant_base_url", service.site_base()}}));
    test::ProcessOptions options = harness_run(folder.path(), "one_kill");
    std::erase(options.args, std::string("--offline"));
    test::ProcessRunner run(options);
    ASSERT_EQ(run.wait_for_exit(120s), std::optional<int>(0)) << run.stderr_text() << run.stdout_text();
    EXPECT_EQ(rows_block(run.stdout_text()), read_text(scenario_dir("one_kill") / "expected_rows.txt"))
        << run.stderr_text();
    EXPECT_TRUE(service.wait_for_line("GET /pub/refiningrecipes 200"));
}

}  // namespace
}  // namespace vardant::hunt
