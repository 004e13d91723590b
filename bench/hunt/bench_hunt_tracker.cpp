// The hunt tracker's cost per combat event (its summary walks every
// encounter), per persist (one commit for the row, its tool and its loot),
// and for restoring a long session after a restart.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/tool_inference.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {
namespace {

using chat::MessageType;

// A live tracker on a file database; `encounters` closed kills in `hunts` hunts.
struct Bench {
    test::TempDir dir;
    test::FakeClock clock;
    AppConfig config;
    EventBus bus;
    std::unique_ptr<Database> db;
    std::unique_ptr<HuntTracker> tracker;

    explicit Bench(int encounters = 0, int hunts = 1) {
        config.set_hunt_split_mob_threshold(3);
        db = std::make_unique<Database>(dir.path() / "vardant.db", DatabaseOptions{{}, &clock});
        start();
        tracker->tool_inference().load_signature("Calder BLP Carbine (L)", 20, 40, 40, 0.04, 1.5);
        db->begin_batch();
        const int per_hunt = std::max(1, encounters / std::max(1, hunts));
        for (int i = 0; i < encounters; ++i) {
            target("Mob " + std::to_string(i / per_hunt));
            shot(25.0);
            loot(6);
        }
        target("Last");
        db->end_batch();
    }
    void start() {
        HuntTrackerOptions options;
        options.clock = &clock;
        options.timer_factory = [] { return std::make_unique<ManualTickTimer>(); };
        options.cache_path = dir.path() / "loadouts.json";
        tracker = std::make_unique<HuntTracker>(config, bus, *db, nullptr, std::move(options));
        bus.publish(chat::catchup_complete_event);
    }
    void shot(double amount) {
        if (!tracker->running_session_id())
            bus.publish(chat::combat_event, chat::CombatEvent{{}, MessageType::SELF_HEAL, 1.0});
        bus.publish(chat::combat_event, chat::CombatEvent{{}, MessageType::DAMAGE_DEALT, amount});
    }
    void target(const std::string& mob) {
        if (!tracker->running_session_id())
            bus.publish(chat::combat_event, chat::CombatEvent{{}, MessageType::SELF_HEAL, 1.0});
        bus.publish(mob_target_changed_event, MobTargetReport{mob});
    }
    void loot(int lines) {
        chat::LootGroup group;
        for (int i = 0; i < lines; ++i) group.items.push_back({{}, "Item " + std::to_string(i), 10, 0.1});
        group.total_value_ped = 0.1 * lines;
        bus.publish(chat::loot_group_event, group);
    }
};

// Batch mode: the commits are left out, the tracker's own work stays.
void BM_CombatEvent(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    bench.db->begin_batch();
    for (auto _ : state) bench.shot(30.0);
    bench.db->end_batch();
}
BENCHMARK(BM_CombatEvent)->Args({300, 10})->Args({3000, 30})->Unit(benchmark::kMicrosecond);

// A target change that closes an encounter with one tool and six loot lines.
void BM_Persist(benchmark::State& state) {
    Bench bench;
    int mob = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bench.db->begin_batch();
        bench.shot(25.0);
        bench.loot(6);
        bench.db->end_batch();
        state.ResumeTiming();
        bench.target("Mob " + std::to_string(++mob % 2));
    }
}
BENCHMARK(BM_Persist)->Unit(benchmark::kMicrosecond);

// One committed write of the same file, for comparison.
void BM_OneCommit(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) bench.db->insert_tier_increase("2024-05-01T12:00:00", "Opalo", 1.0);
}
BENCHMARK(BM_OneCommit)->Unit(benchmark::kMicrosecond);

// 3,000 encounters with 18,000 loot lines, restored by a new tracker.
void BM_Restore(benchmark::State& state) {
    Bench bench(3000, 30);
    bench.tracker.reset();
    for (auto _ : state) {
        bench.start();
        state.PauseTiming();
        bench.tracker.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vardant::hunt
