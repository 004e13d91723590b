// The local database: chat rows in batch mode and one commit per row, the
// start-up of a large file, and the uploader's reads and deletes.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <vector>

#include "bench/db/bench_db_data.h"
#include "client/core/database/database.h"
#include "tests/support/scoped_home.h"

namespace {

using vardant::Database;
using vardant::Json;
using vardant::test::ScopedHome;
constexpr const char* kTime = "2024-05-01T12:00:00";

// The watcher's catch-up: a commit every 5000 rows.
void BM_InsertCombatEventBatched(benchmark::State& state) {
    const ScopedHome home;
    Database db(home.path() / "bench.db");
    int64_t rows = 0;
    db.begin_batch();
    for (auto _ : state) {
        db.insert_combat_event(kTime, "damage_dealt", 45.3);
        if (++rows % 5000 == 0) {
            db.end_batch();
            db.begin_batch();
        }
    }
    db.end_batch();
    state.SetItemsProcessed(rows);
}
BENCHMARK(BM_InsertCombatEventBatched);

// Every row its own commit (WAL, default synchronous): bound by fsync.
void BM_InsertCombatEventCommitEach(benchmark::State& state) {
    const ScopedHome home;
    Database db(home.path() / "bench.db");
    for (auto _ : state) db.insert_combat_event(kTime, "damage_dealt", 45.3);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InsertCombatEventCommitEach)->Unit(benchmark::kMicrosecond);

// Opening and migrating at every start: 10 million chat rows, 100 000 staged globals.
void BM_OpenLargeDatabase(benchmark::State& state) {
    const ScopedHome home;
    const auto path = home.path() / "large.db";
    Database(path).close();
    vardant::bench::add_combat_events(path, 10'000'000);
    vardant::bench::add_staged_globals(path, 100'000);
    for (auto _ : state) {
        auto db = std::make_unique<Database>(path);
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenLargeDatabase)->Unit(benchmark::kMillisecond)->Iterations(20);

// A file holding 100 000 staged globals.
std::filesystem::path staged_globals(const ScopedHome& home) {
    const auto path = home.path() / "staged.db";
    Database(path).close();
    vardant::bench::add_staged_globals(path, 100'000);
    return path;
}

// One upload cycle's delete: 500 items against 100 000 staged rows.
void BM_DeleteIngestedGlobals(benchmark::State& state) {
    const ScopedHome home;
    Database db(staged_globals(home));
    std::vector<Json> items = db.get_all_globals();
    items.resize(500);
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.delete_ingested_globals(items));
        state.PauseTiming();
        db.begin_batch();
        for (const Json& item : items) {
            db.insert_global(item["timestamp"].get<std::string>(), item["type"].get<std::string>(),
                             item["player"].get<std::string>(), item["target"].get<std::string>(),
                             item["value"].get<double>(), item["unit"].get<std::string>());
        }
        db.end_batch();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteIngestedGlobals)->Unit(benchmark::kMillisecond);

void BM_GetAllGlobals(benchmark::State& state) {
    const ScopedHome home;
    Database db(staged_globals(home));
    for (auto _ : state) benchmark::DoNotOptimize(db.get_all_globals());
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_GetAllGlobals)->Unit(benchmark::kMillisecond);

}  // namespace
