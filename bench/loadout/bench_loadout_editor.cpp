// The loadout editor's GUI-thread work, offscreen: ranking the suggestions on
// a keystroke, building and applying a record, filling the suggestion lists,
// and one recalculation cycle (build, warm evaluation, panel). Two figures of
// the sync underneath: writing a cache of 200 loadouts, and merging 200
// account records into a list that holds them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/core/config.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/loadout_sync.h"
#include "client/ui/app_signals.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/loadout_page.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant {
namespace {

// Builds each name from three words of the table and its index, such as "Calder Rifle Mk. 17". The
// index keeps names distinct when the words repeat, and mt19937 yields the same sequence for a
// seed, so runs compare the same names. The 16 in the modulus is the table's size and must change
// with it.
std::vector<std::string> names(std::size_t count, unsigned seed) {
    static const char* words[] = {"Calder",  "Tarn",  "Vex",   "Opal",  "Ridge",  "Ember", "Frost", "Hollow",
                                  "Carbine", "Rifle", "Knife", "Blade", "Pistol", "Shard", "Mk.",   "(L)"};
    std::mt19937 random(seed);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (int w = 0; w < 3; ++w) name += std::string(words[random() % 16]) + " ";
        out.push_back(name + std::to_string(i));
    }
    return out;
}

void BM_SuggestionRanking_5000(benchmark::State& state) {
    const auto candidates = names(5000, 1);
    // One length per candidate at the same index, worked out before the loop so that only the
    // ranking is timed. Apart from case, the query is the start of names such as "Calder Rifle" or
    // "Calder Ridge".
    std::vector<std::size_t> lengths;
    for (const auto& n : candidates) lengths.push_back(n.size());
    for (auto _ : state) benchmark::DoNotOptimize(ui::rank_suggestions(candidates, lengths, "calder ri"));
}
BENCHMARK(BM_SuggestionRanking_5000)->Unit(benchmark::kMillisecond);

void BM_Population(benchmark::State& state) {
    QStringList weapons;
    QStringList clothing;
    for (const auto& n : names(3000, 2)) weapons << QString::fromStdString(n);
    for (const auto& n : names(2000, 3)) clothing << QString::fromStdString(n);
    ui::FuzzyLineEdit weapon_field;
    ui::FuzzyLineEdit clothing_field;
    // The fields live across passes: the first pass fills empty fields, later ones replace a full
    // list with the same one.
    for (auto _ : state) {
        weapon_field.set_items(weapons);
        clothing_field.set_items(clothing);
    }
}
BENCHMARK(BM_Population)->Unit(benchmark::kMillisecond);

// A page on no services: empty reference lists, the cache in a temporary folder.
struct PageRig {
    // Members are destroyed in reverse order, so the page, declared last, goes before the dialogs,
    // signals and config handed to it and before the folder that holds its cache. Keep it last.
    test::TempDir dir{"bench-loadout-editor"};
    AppConfig config;
    ui::AppSignals signals_;
    test::ScriptedDialogPort dialogs;
    std::unique_ptr<ui::LoadoutPage> page;

    explicit PageRig(
        std::function<std::unique_ptr<loadout::LoadoutEvaluator>(std::optional<std::filesystem::path>)>
            factory) {
        ui::LoadoutPageSeams seams;
        seams.cache_dir = dir.path() / "cache";
        // An hour is far beyond a benchmark's run, so neither the autosave nor the poll falls into
        // a measured loop.
        seams.timing.autosave = std::chrono::hours(1);
        seams.timing.poll = std::chrono::hours(1);
        seams.evaluator_factory = std::move(factory);
        page = std::make_unique<ui::LoadoutPage>(
            ui::LoadoutPageArgs{signals_, dir.path() / "config.json", config, nullptr, nullptr, nullptr,
                                nullptr, dialogs},
            std::move(seams));
        (void)QTest::qWaitFor([&] { return page->is_populated(); }, 10000);
        // The wait above runs the event loop until the page reports that it is populated, for at
        // most ten seconds; its result is dropped, so the rig goes on either way.
        page->on_new();
    }
};

// Answers at once with default stats, so that benchmarks of the page alone do not pay for a script
// evaluation.
class NullEvaluator : public loadout::LoadoutEvaluator {
public:
    loadout::LoadoutStats evaluate(const Json&, const loadout::LoadoutEntities&) override { return {}; }
};

// The page as the window builds it at its first visit, shown.
void BM_PageConstruction(benchmark::State& state) {
    // Each pass builds a whole rig, so the time also takes in the temporary folder, the wait for
    // the lists, the new loadout and the teardown.
    for (auto _ : state) {
        PageRig rig([](auto) { return std::make_unique<NullEvaluator>(); });
        rig.page->resize(1100, 700);
        rig.page->show();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PageConstruction)->Unit(benchmark::kMillisecond);

void BM_BuildAndApplyRecord(benchmark::State& state) {
    PageRig rig([](auto) { return std::make_unique<NullEvaluator>(); });
    Json record = loadout::create_empty_loadout();
    record["Gear"]["Weapon"]["Name"] = "Calder BLP Carbine (L)";
    for (auto _ : state) {
        rig.page->apply_loadout_to_ui(record);
        // The built record is the next pass's input: after the first pass the page applies what it
        // has itself produced.
        record = rig.page->build_loadout_from_ui();
    }
}
BENCHMARK(BM_BuildAndApplyRecord)->Unit(benchmark::kMillisecond);

void BM_RecalcCycle(benchmark::State& state) {
    // The factory ignores the path the page offers and evaluates with the contract scripts.
    PageRig rig([](std::optional<std::filesystem::path>) -> std::unique_ptr<loadout::LoadoutEvaluator> {
        loadout::ScriptEngineOptions options;
        options.host_program = std::filesystem::path(VARDANT_JS_HOST_PROGRAM);
        return std::make_unique<loadout::LoadoutCalculator>(std::filesystem::path(VARDANT_CONTRACT_SCRIPTS),
                                                            options);
    });
    Json record = rig.page->build_loadout_from_ui();
    record["Gear"]["Weapon"]["Name"] = "Calder BLP Carbine (L)";
    // Waiting also runs the event loop, which the evaluation thread's answer needs to reach the
    // panel. It ends when the page no longer calculates or after 60 seconds, and a timeout is not
    // reported.
    const auto apply = [&] {
        rig.page->apply_loadout_to_ui(record);
        (void)QTest::qWaitFor([&] { return !rig.page->is_calculating(); }, 60000);
    };
    apply();  // warms the calculator
    for (auto _ : state) {
        // Applying builds the record; the evaluation thread evaluates it warm,
        // and the answer fills the panel.
        apply();
    }
    state.counters["evaluations"] = static_cast<double>(rig.page->evaluations());
}
BENCHMARK(BM_RecalcCycle)->Unit(benchmark::kMillisecond);

// 200 full records as the account lists them: ids 1..200, each with a change time.
Json account_records(int count) {
    Json list = Json::array();
    for (int i = 1; i <= count; ++i) {
        Json record = loadout::create_empty_loadout();
        // Id and name go into the record first, as the entry below repeats them beside its "data"
        // copy of the record.
        record["Id"] = i;
        record["Name"] = "Loadout " + std::to_string(i);
        record["Gear"]["Weapon"]["Name"] = "Calder BLP Carbine (L)";
        list.push_back(Json{{"id", i},
                            {"name", record["Name"]},
                            {"data", record},
                            {"last_update", "2024-01-01T00:00:00Z"},
                            {"public", false}});
    }
    return list;
}

void BM_CacheWrite_200(benchmark::State& state) {
    test::TempDir dir("bench-loadout-cache");
    loadout::LoadoutSync sync(dir.path());
    // The list is filled once, before the loop; each pass then writes the same 200 loadouts again.
    sync.apply_account_list(account_records(200));
    for (auto _ : state) benchmark::DoNotOptimize(sync.write_cache());
}
BENCHMARK(BM_CacheWrite_200)->Unit(benchmark::kMillisecond);

void BM_Merge_200(benchmark::State& state) {
    test::TempDir dir("bench-loadout-merge");
    loadout::LoadoutSync sync(dir.path());
    const Json remote = account_records(200);
    // Applying the list first means that the merge meets records it already holds. The callback
    // gives a fixed answer, so a conflict would be settled without a dialog.
    sync.apply_account_list(remote);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sync.merge(remote, [] { return loadout::LoadoutConflictChoice::keep_local; }));
    }
}
BENCHMARK(BM_Merge_200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant
