// The wiki's item views and their calculators. Targets (no test asserts
// them): a weapon view with 10 tiers built on the GUI thread ≤ 50 ms; a
// markup change at tier 10 recalculated (about 50 rows summed) ≤ 5 ms; a
// blueprint view with 12 materials ≤ 30 ms. Figures only: the tier estimate
// and one store save (read, merge, write).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <fstream>
#include <nlohmann/json.hpp>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/core/app_paths.h"
#include "client/data/markup_stores.h"
#include "client/data/wiki_tiers.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/tiers_widget.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vardant;

// The path is fixed at compile time from the source folder. A missing or malformed fixture makes
// `parse` throw, not return an empty value.
Json rifle_tier() {
    std::ifstream in(VARDANT_SOURCE_DIR "/tests/fixtures/wiki/tiers/rifle_t2.json");
    return Json::parse(in);
}

// Ten recorded tiers: the rifle's estimates, recorded.
Json ten_tiers() {
    Json tiers = data::extrapolate_tiers(rifle_tier(), "Weapon");
    // The loop takes each tier by reference, so the flag is erased from the list that is returned,
    // not from a copy.
    for (Json& tier : tiers) tier["Properties"].erase("IsExtrapolated");
    return tiers;
}

// Private package folder, so the calculators' stores stay out of the build.
struct BenchPackage {
    // `dir` must stay before `paths`: members are built in order, so the folder exists when its
    // path is read, and destroyed in reverse, so `paths` ends before the folder object does.
    test::TempDir dir{"vardant-bench-wiki"};
    ScopedAppPaths paths{AppPaths{dir.path(), std::nullopt}};
};

void BM_ExtrapolateTiers(benchmark::State& state) {
    const Json tiers = rifle_tier();
    for (auto _ : state) benchmark::DoNotOptimize(data::extrapolate_tiers(tiers, "Weapon"));
}
BENCHMARK(BM_ExtrapolateTiers)->Unit(benchmark::kMicrosecond);

void BM_BuildWeaponViewWithTenTiers(benchmark::State& state) {
    BenchPackage package;
    Json item = Json::parse(R"({"Id": 1, "Name": "Bench Rifle", "Properties": {"Class": "Ranged",
        "UsesPerMinute": 40, "Damage": {"Burn": 30}, "Economy": {"MaxTT": 12.5, "Decay": 3.2}}})");
    // Set once before the loop, so reading the fixture and estimating the tiers are not timed;
    // copying the finished item into `args` is.
    item["Tiers"] = ten_tiers();
    for (auto _ : state) {
        ui::DetailViewArgs args;
        args.item = item;
        std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("weapons", std::move(args)));
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_BuildWeaponViewWithTenTiers)->Unit(benchmark::kMillisecond);

void BM_RecalculateAtTierTen(benchmark::State& state) {
    BenchPackage package;
    ui::WikiTiming timing;
    // An hour lies far beyond the run, so no debounced save falls due amid the timed changes.
    timing.save_debounce = std::chrono::hours(1);
    ui::TiersWidget widget(ten_tiers(), "Weapon", nullptr, timing);
    widget.select_tier(10);
    double value = 100.0;
    for (auto _ : state) {
        // Each value must differ from the last, as a QDoubleSpinBox emits no change signal when
        // set to what it already holds. It runs 101, 102 and so on to 200, drops to 100 and starts
        // over.
        value = value < 200.0 ? value + 1.0 : 100.0;
        widget.markup_box(0)->setValue(value);
    }
}
BENCHMARK(BM_RecalculateAtTierTen)->Unit(benchmark::kMillisecond);

void BM_BuildBlueprintViewWithTwelveMaterials(benchmark::State& state) {
    BenchPackage package;
    Json item =
        Json::parse(R"({"Id": 2, "Name": "Bench Blueprint", "Properties": {"Type": "Weapon", "Level": 11}})");
    for (int i = 0; i < 12; ++i) {
        // The key is absent at first: `[]` adds it as null, and `push_back` turns null into an
        // array. MaxTT runs from 0.1 to 1.2, Amount from 10 to 21.
        item["Materials"].push_back({{"Item",
                                      {{"Name", "Material " + std::to_string(i)},
                                       {"Properties", {{"Economy", {{"MaxTT", 0.1 * (i + 1)}}}}}}},
                                     {"Amount", 10 + i}});
    }
    for (auto _ : state) {
        ui::DetailViewArgs args;
        args.item = item;
        std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("blueprints", std::move(args)));
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_BuildBlueprintViewWithTwelveMaterials)->Unit(benchmark::kMillisecond);

void BM_TierStoreSave(benchmark::State& state) {
    BenchPackage package;
    data::TierStoreChanges changes{"Weapon", {{{2, 0}, 120.0}, {{4, 3}, 150.0}}, data::MarkupSource::custom};
    // Another item type is saved first, so the timed saves have earlier entries to merge with and
    // do not start from an empty store.
    data::save_tier_store_file(
        data::TierStoreChanges{"ArmorSet", {{{1, 0}, 110.0}}, data::MarkupSource::custom});
    for (auto _ : state) benchmark::DoNotOptimize(data::save_tier_store_file(changes));
}
BENCHMARK(BM_TierStoreSave)->Unit(benchmark::kMicrosecond);

}  // namespace

// Widgets need a QApplication, which nothing above creates, so the run goes through the shared
// helper and not the benchmark library's own main.
int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
