// Benchmarks of the wiki's information views: building a large mob view on
// the GUI thread, filling a large mission chain, and the mob functions the
// item detail card calls too.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/data/wiki_mobs.h"
#include "client/ui/pages/wiki/mission_chain_view.h"
#include "client/ui/pages/wiki/mob_view.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

// Integer division gives neighbouring maturities the same Burn: 0 and 1 get 10, 2 and 3 get 11.
// TotalDamage rises by one each time, so the list holds both equal and differing damage.
Json maturities(int count, int attacks) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json maturity = {
            {"Name", "M" + std::to_string(i)},
            {"Properties", {{"Level", i + 1}, {"Health", 10 * (i + 1)}, {"Defense", {{"Burn", i}}}}},
            {"Attacks", Json::array()}};
        const char* names[] = {"Primary", "Secondary", "Tertiary"};
        // Names would repeat from a fourth attack on; the callers ask for three, so a maturity has
        // each name once, with Cut 0, 3 and 6.
        for (int a = 0; a < attacks; ++a) {
            maturity["Attacks"].push_back({{"Name", names[a % 3]},
                                           {"Damage", {{"Burn", 10 + i / 2}, {"Cut", 3 * a}}},
                                           {"TotalDamage", 10 + i}});
        }
        list.push_back(std::move(maturity));
    }
    return list;
}

Json spawns(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) {
        Json entries = Json::array();
        // Entries 0 and 3 belong to Atrox, the other four to Feffoid, so a lookup for one mob has
        // entries to leave out. Entry 5, a Feffoid, is the boss; entry 0 has Health 0.
        for (int m = 0; m < 6; ++m) {
            entries.push_back({{"Maturity",
                                {{"Name", "M" + std::to_string(m)},
                                 {"Mob", {{"Name", m % 3 ? "Feffoid" : "Atrox"}}},
                                 {"Properties", {{"Level", m + 1}, {"Health", 10 * m}, {"Boss", m == 5}}}}}});
        }
        list.push_back(
            {{"Id", 5000 + i},
             {"Location", {{"Name", "Feffoid - Young, Atrox - Old " + std::to_string(i)}}},
             {"Planet", {{"Name", "Calypso"}, {"Properties", {{"TechnicalName", "calypso"}}}}},
             {"Properties",
              {{"Coordinates", {{"Longitude", 500.0 + i}, {"Latitude", 300}}}, {"Density", 1 + i % 3}}},
             {"Maturities", std::move(entries)}});
    }
    return list;
}

// Maturities stay at 10 with three attacks each, so the two counts alone set how the records
// differ. A count of 0 leaves an empty array, not a missing key.
Json big_mob(int spawn_count, int loot_count) {
    Json loots = Json::array();
    const char* frequencies[] = {"Always", "Rare", "Very rare", "Sometimes", "Common"};
    for (int i = 0; i < loot_count; ++i)
        loots.push_back({{"Item", {{"Name", "Loot " + std::to_string(i)}, {"Type", "Material"}}},
                         {"Frequency", frequencies[i % 5]}});
    return {{"Name", "Feffoid"},
            {"Type", "Mob"},
            {"Planet", {{"Name", "Calypso"}}},
            {"Maturities", maturities(10, 3)},
            {"Spawns", spawns(spawn_count)},
            {"Loots", std::move(loots)}};
}

// The view is built whole in its constructor; the picture would load on a worker (none here).
// Arguments: spawns, loots (10 maturities throughout).
void BM_BuildMobView(benchmark::State& state) {
    // Made once outside the loop, so generating the records is not timed. Copying the mob into
    // `args` and destroying the view are, as both happen in the loop body.
    const Json mob = big_mob(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        ui::DetailViewArgs args;
        args.item = mob;
        ui::MobDetailView view(std::move(args));
        benchmark::DoNotOptimize(&view);
    }
}
// The four pairs let the costs be told apart: {50, 0} less {0, 0} is what 50 spawns add, and {0,
// 0} is the base with its maturities.
BENCHMARK(BM_BuildMobView)
    ->Args({50, 100})
    ->Args({50, 0})
    ->Args({0, 100})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

void BM_FillChainView(benchmark::State& state) {
    Json chain = {{"Missions", Json::array()},
                  {"Graph", {{"nodes", Json::array()}, {"edges", Json::array()}}}};
    for (int i = 0; i < 50; ++i) {
        chain["Missions"].push_back(
            {{"Name", "Stage " + std::to_string(i)},
             {"Properties", {{"Type", "Hunting"}, {"CooldownDuration", {{"hours", i}}}}},
             {"Planet", {{"Name", "Calypso"}}}});
        chain["Graph"]["nodes"].push_back({{"Id", i}, {"Name", "Stage " + std::to_string(i)}});
    }
    // Edges 0 to 48 link each stage to the next. Edges 49 to 53 point at ids 50 to 54, which have
    // no node, and 54 to 59 lead back, such as 4 to 0, so the graph has both dangling edges and
    // cycles.
    for (int i = 0; i < 60; ++i)
        chain["Graph"]["edges"].push_back({{"FromId", i % 50}, {"ToId", (i + 1) % 55}});
    // A closed client answers nothing at once; its queued answer comes after the timed fill and is ignored.
    AppConfig config;
    test::TempDir cache;
    auto client = std::make_shared<api::DataClient>(config, api::DataClientOptions{cache.path(), nullptr});
    client->close();
    for (auto _ : state) {
        state.PauseTiming();
        ui::DetailViewArgs args;
        args.item = {{"Name", "Iron Challenge"}};
        args.data_client = client;
        // Held by pointer so that `reset` below can destroy it while the timer is paused; neither
        // building nor destroying the view enters the figure.
        auto view = std::make_unique<ui::MissionChainDetailView>(std::move(args));
        state.ResumeTiming();
        emit view->chain_detail_loaded(chain);
        state.PauseTiming();
        if (!view->filled()) state.SkipWithError("the chain was not filled");
        // The view goes first and the events are drained after it, so what this pass queued does
        // not run during the next timed fill.
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FillChainView)->Unit(benchmark::kMillisecond);

// One iteration makes three calls, one for each attack name, so the reported time covers all
// three.
void BM_DamageGroups(benchmark::State& state) {
    const Json list = maturities(20, 3);
    for (auto _ : state) {
        for (const char* attack : {"Primary", "Secondary", "Tertiary"})
            benchmark::DoNotOptimize(data::get_damage_groups(list, attack));
    }
}
BENCHMARK(BM_DamageGroups)->Unit(benchmark::kMicrosecond);

// One iteration walks 50 spawns of six entries, 200 of the 300 being Feffoid's; divide by 50 for
// the time of one call.
void BM_SpawnMaturities(benchmark::State& state) {
    const Json list = spawns(50);
    for (auto _ : state) {
        for (const Json& spawn : list)
            benchmark::DoNotOptimize(data::spawn_maturities_for_mob(spawn, "Feffoid"));
    }
}
BENCHMARK(BM_SpawnMaturities)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vardant

int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
