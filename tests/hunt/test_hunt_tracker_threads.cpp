// The tracker under concurrent publishers and its real 1 ms timer over a
// file database: no race, no deadlock, every session ends, and every closed
// encounter's stored tool rows hold exactly its shots. Also run under
// ThreadSanitizer.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <random>

#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/tool_inference.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {
namespace {

using chat::MessageType;

// Two threads drive one tracker while its own timer ticks every millisecond: one publishes 2000
// combat and loot events, the other cycles through session ends, blacklist changes and loadout
// changes until the first has finished. Both are joined before the tracker is stopped and
// destroyed, and the database file is read after that, so the checks see the final rows. Because
// the interleaving differs from run to run, no exact totals are expected; the queries check
// relations between tables that must hold for any interleaving.
TEST(HuntTrackerThreads, PublishersCommandsAndTheTimer) {
    test::ScopedHome home;
    test::TempDir dir;
    AppConfig config;
    config.set_encounter_close_timeout_ms(3);
    EventBus bus;
    Database db(dir.path() / "vardant.db");
    HuntTrackerOptions options;
    options.timing.tick_interval = std::chrono::milliseconds(1);
    options.cache_path = dir.path() / "loadouts.json";
    auto tracker = std::make_unique<HuntTracker>(config, bus, db, nullptr, std::move(options));
    tracker->on_active_loadout_changed(Json::object(), "Calder BLP Carbine (L)",
                                       LoadoutFigures{40, 20, 40, 1.5, 4});
    bus.publish(chat::catchup_complete_event);

    std::atomic<bool> publishing{true};
    auto events = start_thread("combat-publisher", [&] {
        // The fixed seed repeats the same kinds and damages on each run, so runs differ in thread
        // timing but not in input.
        std::mt19937 random(7);
        const MessageType kinds[] = {MessageType::DAMAGE_DEALT, MessageType::CRITICAL_HIT,
                                     MessageType::DAMAGE_RECEIVED, MessageType::TARGET_EVADE,
                                     MessageType::SELF_HEAL};
        for (int i = 0; i < 2000; ++i) {
            // Loot comes at i = 6, 13, 20 and so on, 285 groups against 1715 combat events. The
            // step of 7 flips the parity of i, so the two item names alternate.
            if (i % 7 == 6) {
                chat::LootGroup group;
                group.items.push_back({ChatTime{}, i % 2 ? "Animal Oil Residue" : "Universal Ammo", 10, 0.5});
                group.total_value_ped = 0.5;
                bus.publish(chat::loot_group_event, group);
            } else {
                const auto kind = kinds[random() % 5];
                bus.publish(chat::combat_event, chat::CombatEvent{ChatTime{}, kind, 15.0 + random() % 80});
            }
        }
        // This ends the command loop; while it stays true, the second join below cannot succeed.
        publishing = false;
    });
    auto commands = start_thread("command-publisher", [&] {
        for (int i = 0; publishing.load(); ++i) {
            switch (i % 4) {
                case 0:
                    bus.publish(hunt_end_requested_event, HuntSessionRef{});
                    break;
                case 1:
                    bus.publish(loot_blacklist_changed_event);
                    break;
                case 2:
                    tracker->on_active_loadout_changed(Json::object(), "Calder BLP Carbine (L)",
                                                       LoadoutFigures{40, 20, 40, 1.5, 4});
                    break;
                default:
                    bus.publish(hunt_session_stopped_event, HuntSessionRef{});
                    break;
            }
            std::this_thread::yield();
        }
    });
    // The publisher is joined first because it clears the flag the other thread waits for. The
    // time limits let a deadlock show up as a failed assertion.
    ASSERT_TRUE(events.join_for(std::chrono::minutes(5)));
    ASSERT_TRUE(commands.join_for(std::chrono::minutes(1)));
    tracker->stop();
    tracker.reset();

    test::SqliteObserver observer(dir.path() / "vardant.db");
    EXPECT_GT(observer.count("hunt_sessions"), 1);
    EXPECT_EQ(observer.count("hunt_sessions WHERE end_time IS NULL"), 0);
    EXPECT_EQ(observer.count("mob_encounters WHERE end_time IS NULL"), 0);
    // The left join keeps encounters that have no tool rows. Their sum is null, which coalesce
    // turns into 0, so an encounter with 3 shots and no tool rows is listed as a mismatch.
    EXPECT_EQ(observer.rows(
                  "SELECT e.id FROM mob_encounters e LEFT JOIN (SELECT encounter_id, sum(shots_fired) AS s "
                  "FROM encounter_tool_stats GROUP BY encounter_id) t ON t.encounter_id = e.id "
                  "WHERE e.shots_fired != coalesce(t.s, 0)"),
              std::vector<std::string>{});
    // The same total is compared with the number of detail rows, so an event counted but not
    // stored, or stored twice, is listed.
    EXPECT_EQ(observer.rows("SELECT e.id FROM mob_encounters e WHERE e.shots_fired != "
                            "(SELECT count(*) FROM combat_event_details d WHERE d.encounter_id = e.id)"),
              std::vector<std::string>{});
}

}  // namespace
}  // namespace vardant::hunt
