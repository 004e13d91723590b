// The wiki on generated records. Targets (no test asserts them):
// build_column_cache over 20,000 weapons × 22 columns ≤ 300 ms; a leaf table
// shown from a precomputed cache of 20,000 rows ≤ 120 ms; a generic view
// built from a record ≤ 30 ms; the search results of 50 hits ≤ 20 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStyleFactory>
#include <nlohmann/json.hpp>

#include "client/data/wiki_columns.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/wiki_search_results.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/theme.h"
#include "tests/data/wiki_record_generator.h"

namespace {

using namespace vardant;

const ui::FancyItems& weapons() {
    static const ui::FancyItems items = std::make_shared<const Json>(test::generate_weapons(20000));
    return items;
}

void BM_BuildColumnCache(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ui::build_column_cache(weapons(), "weapons"));
    state.counters["cells"] = static_cast<double>(20000 * (data::page_columns("weapons")->size() + 1));
}
BENCHMARK(BM_BuildColumnCache)->Unit(benchmark::kMillisecond);

void BM_ShowLeafFromPrecomputedCache(benchmark::State& state) {
    const ui::FancyCache cache = ui::build_column_cache(weapons(), "weapons");
    for (auto _ : state) {
        ui::WikiTableView view("weapons", [] { return Json::object(); }, {});
        view.resize(1052, 645);
        view.set_data(weapons(), cache);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowLeafFromPrecomputedCache)->Unit(benchmark::kMillisecond);

void BM_OpenGenericView(benchmark::State& state) {
    const Json item = test::generate_materials(1).at(0);
    for (auto _ : state) {
        ui::DetailViewArgs args;
        args.item = item;
        std::unique_ptr<ui::WikiDetailView> view(ui::make_detail_view("materials", std::move(args)));
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_OpenGenericView)->Unit(benchmark::kMillisecond);

void BM_SearchResults50(benchmark::State& state) {
    Json hits = Json::array();
    for (int i = 0; i < 50; ++i) {
        hits.push_back(Json{{"Name", "Hit " + std::to_string(i)}, {"Type", i % 3 ? "Weapon" : "Mob"}});
    }
    ui::SearchResultsView view;
    for (auto _ : state) {
        view.fill(QStringLiteral("hit"), hits);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SearchResults50)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VARDANT_SOURCE_DIR "/tests/ui/qpa/one_screen.json");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(vardant::ui::theme::get_stylesheet());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
