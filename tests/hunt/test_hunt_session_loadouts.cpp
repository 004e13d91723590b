// Session loadout snapshots against a real database: the active loadout from
// the cache file, changes after combat, unknown weapons, restore, and a
// calculator that cannot be made.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>

#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/hunt/session_loadouts.h"
#include "client/hunt/tool_inference.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/hunt_test_time.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::hunt {
namespace {

using Rows = std::vector<std::string>;

// The figures of the one_kill loadout: interval 20-40, total 40, crit 1.5, 4 PEC a shot.
class FixedFigures : public LoadoutEvaluation {
public:
    LoadoutFigures evaluate(const Json&) override { return LoadoutFigures{40, 20, 40, 1.5, 4}; }
};

// The spaces around the weapon name are deliberate input: the stored snapshots must show it
// trimmed.
const Json kRanged =
    Json::parse(R"({"Id": "hunt-ranged", "Gear": {"Weapon": {"Name": " Calder BLP Carbine (L) "}}})");

// Sets up a real database, a loadout file and a fake clock for one session. The manager is
// declared last, so it is destroyed before the config, database, clock and inference engine it was
// built from.
class SessionLoadoutsTest : public ::testing::Test {
protected:
    SessionLoadoutsTest() {
        log::init(true);
        set_utc(clock_, "2024-05-01T12:00:00");
        db_ = std::make_unique<Database>(dir_.path() / "vardant.db", DatabaseOptions{{}, &clock_});
        observer_ = std::make_unique<test::SqliteObserver>(dir_.path() / "vardant.db");
        session_.id = "session-1";
        // Gives session_ a row of its own under the same id, before loadout rows that name this
        // session are written.
        db_->run(CommitRule::automatic, [](DatabaseUnit& unit) {
            unit.execute(
                "INSERT INTO hunt_sessions (id, start_time) VALUES ('session-1', '2024-05-01T12:00:00')");
        });
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // manager reads it.
        std::ofstream(dir_.path() / "loadouts.json") << Json::array({kRanged}).dump();
    }
    // Each call builds a new manager and destroys the previous one, so a reference from an earlier
    // call must not be used afterwards.
    SessionLoadoutManager& manager(LoadoutEvaluationFactory factory = [] {
        return std::make_unique<FixedFigures>();
    }) {
        manager_ =
            std::make_unique<SessionLoadoutManager>(config_, *db_, clock_, inference_, std::move(factory),
                                                    dir_.path() / "loadouts.json", std::chrono::seconds(30));
        return *manager_;
    }
    // Reads through the observer, with columns joined by a bar. Ordering by id makes back() the
    // newest row.
    std::vector<std::string> snapshots() {
        return observer_->rows(
            "SELECT weapon_name, cost_per_shot, damage_min, damage_max, crit_damage, source "
            "FROM session_loadouts ORDER BY id");
    }

    test::ScopedHome home_;
    test::TempDir dir_;
    test::FakeClock clock_;
    AppConfig config_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<test::SqliteObserver> observer_;
    ToolInferenceEngine inference_{clock_};
    HuntSession session_;
    std::unique_ptr<SessionLoadoutManager> manager_;
};

TEST_F(SessionLoadoutsTest, NoActiveLoadoutNoSnapshot) {
    manager().start_session(session_);
    EXPECT_EQ(observer_->count("session_loadouts"), 0);
    EXPECT_FALSE(inference_.has_signatures());

    test::LogCapture logs;
    // An id that the file does not hold counts as no active loadout, and without any log line from
    // the manager.
    config_.set_active_loadout_id(std::string("not-in-the-file"));
    manager().start_session(session_);
    EXPECT_FALSE(manager_->active_loadout());
    EXPECT_TRUE(logs.lines_starting("[Vardant.LoadoutManager]").empty());
}

TEST_F(SessionLoadoutsTest, SnapshotsInPed) {
    config_.set_active_loadout_id(std::string("hunt-ranged"));
    auto& loadouts = manager();
    loadouts.start_session(session_);
    // The calculator's 4 PEC are stored as 0.04 PED, since 100 PEC make one PED.
    EXPECT_EQ(snapshots(), (Rows{"Calder BLP Carbine (L)|0.04|20.0|40.0|1.5|snapshot"}));
    ASSERT_EQ(session_.loadout_entries.size(), 1u);
    // The entry kept in memory has an id too, not only the row in the database.
    EXPECT_TRUE(session_.loadout_entries[0].id.has_value());
    EXPECT_DOUBLE_EQ(inference_.get_cost_per_shot("Calder BLP Carbine (L)"), 0.04);

    // Changes without combat since the last snapshot take none.
    loadouts.on_active_loadout_changed(kRanged, "Calder BLP Carbine (L)", LoadoutFigures{40, 20, 40, 1.5, 4});
    loadouts.on_active_loadout_changed(kRanged, "Calder BLP Carbine (L)", std::nullopt);
    EXPECT_EQ(observer_->count("session_loadouts"), 1);
    // Combat since the last snapshot is what lets the next change store one. No figures are passed
    // with that change, yet the row has the full set, so the manager supplies them itself.
    loadouts.on_combat();
    loadouts.on_active_loadout_changed(kRanged, "Calder BLP Carbine (L)", std::nullopt);
    EXPECT_EQ(observer_->count("session_loadouts"), 2);
    EXPECT_EQ(snapshots().back(), "Calder BLP Carbine (L)|0.04|20.0|40.0|1.5|external_update");
    loadouts.on_loot();
    loadouts.end_session();
    loadouts.on_active_loadout_changed(kRanged, "", std::nullopt);  // no session: nothing stored
    EXPECT_EQ(observer_->count("session_loadouts"), 2);
}

TEST_F(SessionLoadoutsTest, UnknownWeapons) {
    auto& loadouts = manager();
    loadouts.on_unmatched_damage(30.0);  // no session yet
    loadouts.start_session(session_);
    // The zero is not counted, or the low end would be 0. The stored range covers 30.5, 28.0 and
    // 41.2; the later 50.0 and 10.0 are not in it yet.
    for (double damage : {30.5, 0.0, 28.0, 41.2, 50.0, 10.0}) loadouts.on_unmatched_damage(damage);
    EXPECT_EQ(snapshots(), (Rows{"Unknown weapon|0.0|28.0|41.2|1.0|auto_detected"}));
    EXPECT_EQ(observer_->rows("SELECT loadout_data FROM session_loadouts"), (Rows{"{}"}));
    // The sixth hit above zero brings the stored range up to date: 10.0 to 50.0.
    loadouts.on_unmatched_damage(12.0);
    EXPECT_EQ(snapshots().back(), "Unknown weapon|0.0|10.0|50.0|1.0|auto_detected");
    // A detected range is stored but not handed to the inference engine during the session.
    EXPECT_FALSE(inference_.has_signatures());

    // A restore loads the newest entry's signature, its total the middle of its range.
    HuntSession restored;
    restored.id = "session-1";
    SessionLoadoutEntry entry;
    entry.weapon_name = "Unknown weapon";
    entry.damage_min = 28.0;
    entry.damage_max = 41.2;
    restored.loadout_entries = {entry};
    loadouts.restore_session(restored);
    ASSERT_EQ(inference_.signatures().size(), 1u);
    // (28.0 + 41.2) / 2 = 34.6.
    EXPECT_DOUBLE_EQ(inference_.signatures()[0].total_damage, 34.6);
    EXPECT_DOUBLE_EQ(inference_.signatures()[0].cost_per_shot, 0.0);
}

TEST_F(SessionLoadoutsTest, ACalculatorThatCannotBeMade) {
    test::LogCapture logs;
    config_.set_active_loadout_id(std::string("hunt-ranged"));
    // The return type must be written out: a lambda that only throws would otherwise be deduced as
    // returning void.
    auto& loadouts = manager([]() -> std::unique_ptr<LoadoutEvaluation> {
        throw std::runtime_error("script engine unavailable");
    });
    loadouts.warmup();
    // Waits until the failure is logged, so the warmup has already failed when the session starts.
    // The exception does not reach the caller.
    ASSERT_TRUE(
        logs.wait_for("[Vardant.LoadoutManager] Calculator warmup failed: script engine unavailable"));
    loadouts.start_session(session_);
    // The snapshot is stored even when the evaluation fails: the weapon name is kept, cost and
    // range are 0 and the critical factor is 1. Such an entry gives no signature.
    EXPECT_EQ(snapshots(), (Rows{"Calder BLP Carbine (L)|0.0|0.0|0.0|1.0|snapshot"}));
    EXPECT_FALSE(inference_.has_signatures());
    EXPECT_TRUE(logs.find_containing("[Vardant.LoadoutManager] Loadout evaluation failed: ").has_value());

    // Replaces the whole file with text that does not parse. Loading it through a new manager logs
    // the failure instead of throwing.
    std::ofstream(dir_.path() / "loadouts.json") << "[not json";
    manager().load_active_loadout();
    EXPECT_TRUE(logs.find_containing("[Vardant.LoadoutManager] Failed to load active loadout: ").has_value());
}

}  // namespace
}  // namespace vardant::hunt
