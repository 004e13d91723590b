// The inventory page on 30,000 generated rows over 20,000 catalogue items,
// five container levels. Targets (no test asserts them): valuing ≤ 60 ms;
// filter + summary + list refill ≤ 250 ms with every row passing, ≤ 20 ms
// with 300; tree build ≤ 400 ms; the whole load reply ≤ 600 ms; chart paint
// of 2,000 points ≤ 16 ms and a hover ≤ 1 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/core/inventory_utils.h"
#include "client/ui/dialogs/inventory/value_chart.h"
#include "client/ui/dialogs/inventory/value_chart_geometry.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "tests/support/inventory/inventory_generator.h"

namespace {

using namespace vardant;
using namespace vardant::ui;

constexpr int kRows = 30000;
constexpr int kItems = 20000;

const test::GeneratedInventory& inventory() {
    static const test::GeneratedInventory generated = test::generate_inventory(kRows, kItems, 7);
    return generated;
}

std::vector<Json> value_all() {
    const auto slims = slim_lookup(inventory().slims);
    const auto markups = markup_lookup(inventory().markups);
    std::vector<Json> enriched;
    enriched.reserve(inventory().rows.size());
    for (const Json& row : inventory().rows)
        enriched.push_back(inventory_utils::enrich_item(row, slims, markups));
    return enriched;
}

const std::vector<Json>& enriched() {
    static const std::vector<Json> records = value_all();
    return records;
}

// Filter, summary and list refill, as one change of a filter does them.
void filter_and_fill(QTreeWidget* list, const std::vector<std::string>& names,
                     const InventoryFilter& filter) {
    const auto passing = filter_items(enriched(), names, filter);
    std::vector<const Json*> records;
    records.reserve(passing.size());
    for (const auto i : passing) records.push_back(&enriched()[i]);
    benchmark::DoNotOptimize(summary_text(summarize(records)));
    fill_list(list, enriched(), passing);
}

void BM_ValueInventory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(value_all());
}
BENCHMARK(BM_ValueInventory)->Unit(benchmark::kMillisecond);

void BM_FilterRefill(benchmark::State& state) {
    QTreeWidget* list = make_list_view(nullptr);
    const auto names = lowered_names(enriched());
    // "weapon item 12" passes about 140 weapons, a few hundred rows.
    InventoryFilter filter;
    if (state.range(0) != kRows) filter.search = "weapon item 12";
    std::size_t passing = 0;
    for (auto _ : state) {
        filter_and_fill(list, names, filter);
        passing = static_cast<std::size_t>(list->topLevelItemCount());
    }
    state.counters["rows"] = static_cast<double>(passing);
    delete list;
}
BENCHMARK(BM_FilterRefill)->Arg(kRows)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_TreeBuild(benchmark::State& state) {
    QTreeWidget* tree = make_tree_view(nullptr);
    std::vector<std::size_t> all(enriched().size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    for (auto _ : state) fill_tree(tree, enriched(), all);
    delete tree;
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

void BM_WholeLoadReply(benchmark::State& state) {
    QTreeWidget* list = make_list_view(nullptr);
    for (auto _ : state) {
        const auto records = value_all();
        benchmark::DoNotOptimize(planet_entries(records));
        const auto names = lowered_names(records);
        const auto passing = filter_items(records, names, {});
        fill_list(list, records, passing);
    }
    delete list;
}
BENCHMARK(BM_WholeLoadReply)->Unit(benchmark::kMillisecond);

// An inventory's value drifts from import to import: a seeded random walk.
Json value_history(int points) {
    Json history = Json::array();
    double value = 1000;
    uint32_t state = 12345;
    for (int i = 0; i < points; ++i) {
        state = state * 1664525u + 1013904223u;
        value += static_cast<double>(state >> 24) / 255.0 * 20 - 9;
        history.push_back({{"imported_at", "2024-03-01T10:20:00Z"},
                           {"item_count", 100 + i},
                           {"estimated_value", value},
                           {"unknown_value", i % 3}});
    }
    return history;
}

void BM_ChartPaint(benchmark::State& state) {
    ValueChart chart;
    chart.resize(680, 200);
    chart.set_data(value_history(2000));
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        chart.render(&image);
    }
}
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMillisecond);

void BM_ChartHover(benchmark::State& state) {
    const auto points = chart_points(value_history(2000));
    double x = 65;
    for (auto _ : state) {
        const auto geometry = value_chart_geometry(points, 680, 200);
        const auto index = hovered_index(*geometry, x);
        benchmark::DoNotOptimize(hover_lines(points[*index]));
        x = x > 660 ? 65 : x + 7;
    }
}
BENCHMARK(BM_ChartHover)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
