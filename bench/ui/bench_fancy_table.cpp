// The table widget on 20,000 generated rows × 20 columns, all columns active.
// Targets (no test asserts them): sort and filter of one header click < 50 ms
// each kind of column; a filter apply < 50 ms; one scroll step of a viewport
// ≤ 16 ms with rows_alive ≤ visible + 21; a header click through the widget
// ≤ 100 ms; set_data with a precomputed cache ≤ 100 ms. The rest are figures.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/ui/widgets/fancy_header_cell.h"
#include "client/ui/widgets/fancy_sort.h"
#include "client/ui/widgets/fancy_table.h"
#include "client/ui/widgets/fancy_table_row.h"
#include "tests/support/ui/table_rows.h"

namespace {

using namespace vardant;
using namespace vardant::ui;

constexpr int kRows = 20000;
constexpr int kCols = 20;
// Host sizes its window to this many body rows, which fixes the length of a scroll step.
constexpr int kViewportRows = 30;

const test::TableRows& data() {
    // Generated once and kept for the whole run, so the benchmarks work on the same rows.
    static const test::TableRows rows = test::generate_table_items(kRows, kCols, 7);
    return rows;
}

const FancyCache& cache() {
    // Built from data() itself, so cached rows and items belong together; the sort and set_data
    // take both and need them to match.
    static const FancyCache built = build_fancy_cache(data().items, data().columns);
    return built;
}

// Column 2 ("value") in three forms: plain, with sort_fn, with three phases.
ColumnDef value_column(int form) {
    // Works on a copy, so the shared column definitions stay plain for the other benchmarks. Form
    // 0 returns it unchanged.
    ColumnDef column = data().columns[2];
    if (form == 1) column.sort_fn = natural_compare;
    if (form == 2) {
        // The getters use operator[] on a const Json, which does not insert a missing key: each
        // item must have "value", "kind" and "name".
        column.sort_phases = std::vector<SortPhase>{
            {[](const Json& item) { return item["value"]; }, "ASC", std::nullopt},
            {[](const Json& item) { return item["kind"]; }, "DESC", std::nullopt},
            {[](const Json& item) { return item["name"]; }, "ASC", std::nullopt},
        };
    }
    return column;
}

std::vector<QString> filters(std::initializer_list<std::pair<int, const char*>> set) {
    // One text per column, empty where none is set: {{3, "weap"}} fills index 3 and leaves 19
    // empty. The index is not checked and must be below kCols.
    std::vector<QString> texts(kCols);
    for (const auto& [column, text] : set) texts[static_cast<size_t>(column)] = QString::fromUtf8(text);
    return texts;
}

void BM_SortAndFilterOneClick(benchmark::State& state) {
    // Declared outside the loop because the sort spec holds a pointer to it.
    const ColumnDef column = value_column(static_cast<int>(state.range(0)));
    const auto text_filter = filters({{3, "weap"}});
    for (auto _ : state) {
        const auto sorted =
            fancy_sorted_order(*data().items, *cache().rows, FancySortSpec{&column, 2, "DESC", 0});
        // The filter takes the order the sort has just returned, so one iteration covers both
        // steps of a header click.
        benchmark::DoNotOptimize(fancy_filtered_order(*cache().rows, sorted, text_filter));
    }
    state.SetLabel(state.range(0) == 0 ? "plain" : state.range(0) == 1 ? "sort_fn" : "3 phases");
}
BENCHMARK(BM_SortAndFilterOneClick)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_FilterApply(benchmark::State& state) {
    static const std::vector<QString> cases[] = {
        filters({{1, "item 1"}}),
        filters({{2, ">5"}}),
        filters({{1, "9"}, {2, ">100"}, {3, "!armor"}}),
    };
    // The order of an unsorted table, 0 to 19999, prepared outside the loop so that only the
    // filter is timed.
    std::vector<int> order(kRows);
    for (int i = 0; i < kRows; ++i) order[static_cast<size_t>(i)] = i;
    const auto& texts = cases[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(fancy_filtered_order(*cache().rows, order, texts));
    state.SetLabel(state.range(0) == 0 ? "text" : state.range(0) == 1 ? ">5" : "three filters");
}
BENCHMARK(BM_FilterApply)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_BuildCache(benchmark::State& state) {
    // Calls the builder directly, as cache() would return its stored result after the first call.
    for (auto _ : state) benchmark::DoNotOptimize(build_fancy_cache(data().items, data().columns));
}
BENCHMARK(BM_BuildCache)->Unit(benchmark::kMillisecond);

// Bytes the cache holds per cell, its buffers' reserved room included.
void BM_CacheMemoryPerCell(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) bytes = cache().rows->memory_bytes();
    const size_t cells = cache().rows->size() * cache().rows->columns();
    // The figure is a size, not a time, so a single iteration is enough. With 20,000 rows of 20
    // columns the divisor is 400,000 cells.
    state.counters["bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(cells);
}
BENCHMARK(BM_CacheMemoryPerCell)->Iterations(1);

// A table in a window sized for about 30 body rows.
struct Host {
    // The default threshold of 99 lies above the 20 columns; BM_CompactSwitchAt1199 passes a lower
    // one to get compact mode.
    explicit Host(int width = 1300, int compact_threshold = 99) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        FancyTableOptions options;
        options.compact_threshold = compact_threshold;
        // The window is the parent and deletes the table, so the raw pointer owns nothing.
        table = new FancyTable(data().columns, options, &window);
        layout->addWidget(table);
        window.resize(width, 800);
        window.show();
        table->set_data(data().items, cache().rows, cache().numeric);
        settle();
        // The viewport's height is known only after the layout has run, hence the settle before
        // it. The window then grows or shrinks by the difference: if rows were 24 px high and the
        // viewport 700 px, 720 - 700 would add 20 px.
        const int extra = kViewportRows * ROW_HEIGHT_DEFAULT - table->body()->viewport()->height();
        window.resize(width, window.height() + extra);
        settle();
    }
    // Runs the event loop for about a millisecond, so layout and work put off to the next turn get
    // done.
    static void settle() { QTest::qWait(1); }
    // Counts the row widgets that exist below the table, whether visible or not.
    int rows_alive() const { return static_cast<int>(table->findChildren<FancyTableRow*>().size()); }

    QWidget window;
    FancyTable* table = nullptr;
};

void BM_ScrollStep(benchmark::State& state) {
    Host host;
    QScrollBar* bar = host.table->body()->verticalScrollBar();
    const int step = host.table->body()->viewport()->height();
    int most = 0;
    for (auto _ : state) {
        // Moves one viewport down and jumps back to the top when the next step would pass the end,
        // so the loop can run for any number of iterations.
        bar->setValue(bar->value() + step > bar->maximum() ? 0 : bar->value() + step);
        QApplication::processEvents();
        most = std::max(most, host.rows_alive());
    }
    state.counters["rows_alive"] = most;
    // Printed beside the highest count for comparison; nothing fails when it is exceeded. At 30
    // rows per viewport it is 30 + 2 + 21 = 53.
    state.counters["visible_plus_21"] = step / ROW_HEIGHT_DEFAULT + 2 + 21;
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

void BM_HeaderClickThroughWidget(benchmark::State& state) {
    Host host;
    host.table->filter_boxes()[3]->setText(QStringLiteral("weap"));
    // The filter does not take effect at once. Without this wait the first clicks could sort an
    // unfiltered table, so a timeout skips the benchmark.
    if (!QTest::qWaitFor([&] { return host.table->display_count() < kRows; }, 5000)) {
        state.SkipWithError("the filter did not apply");
        return;
    }
    FancyHeaderCell* cell = host.table->header_cells()[2];
    for (auto _ : state) {
        // Each click starts from the sort state the previous one left behind.
        QTest::mouseClick(cell, Qt::LeftButton);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_HeaderClickThroughWidget)->Unit(benchmark::kMillisecond);

void BM_SetData(benchmark::State& state) {
    Host host;
    const bool with_cache = state.range(0) == 1;
    for (auto _ : state) {
        if (with_cache) {
            // Argument 1 hands over the shared cache, which is the case the target is set for;
            // argument 0 leaves the table to do without it.
            host.table->set_data(data().items, cache().rows, cache().numeric);
        } else {
            host.table->set_data(data().items);
        }
        QApplication::processEvents();
    }
    state.SetLabel(with_cache ? "precomputed cache" : "cache built");
}
BENCHMARK(BM_SetData)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SetColumnsWithItems(benchmark::State& state) {
    Host host;
    for (auto _ : state) {
        host.table->set_columns(data().columns);
        // Without this the rebuild would fall outside the measurement. The time therefore includes
        // the settle's own wait.
        Host::settle();  // the rebuild runs on the next turn
    }
}
BENCHMARK(BM_SetColumnsWithItems)->Unit(benchmark::kMillisecond);

// set_data at 1199 px makes every column active; the check on the next turn
// switches to the default five columns. Only that switch is timed.
void BM_CompactSwitchAt1199(benchmark::State& state) {
    Host host(1199, COMPACT_COLUMN_COUNT);
    for (auto _ : state) {
        state.PauseTiming();
        host.window.resize(1199, host.window.height());
        // Brings back all columns, untimed, so each iteration has a switch to measure.
        host.table->set_data(data().items, cache().rows, cache().numeric);
        state.ResumeTiming();
        QApplication::processEvents();
        // Guards the figure: if the switch had not happened, the time would only be that of an
        // ordinary event pass.
        if (!host.table->compact()) state.SkipWithError("compact mode did not start");
    }
}
BENCHMARK(BM_CompactSwitchAt1199)->Unit(benchmark::kMillisecond);

}  // namespace

// Widgets need a QApplication and no benchmark here creates one, so the run goes through the
// shared offscreen helper.
int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
