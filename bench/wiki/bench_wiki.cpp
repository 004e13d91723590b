// The wiki on generated records. Targets (no test asserts them):
// build_column_cache over 20,000 weapons × 22 columns ≤ 300 ms; a leaf table
// shown from a precomputed cache of 20,000 rows ≤ 120 ms; a generic view
// built from a record ≤ 30 ms; the search results of 50 hits ≤ 20 ms; one
// filter keystroke on a leaf of 30,000 materials ≤ 100 ms; a shown leaf
// given a changed list of 20,000 weapons: a figure.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <utility>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/data/wiki_columns.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/wiki_search_results.h"
#include "client/ui/pages/wiki/wiki_table_view.h"
#include "client/ui/widgets/fancy_table.h"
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

// A leaf shown again with a changed list (a refresh that fetched new data):
// the view takes the new list and its cache, and lets the old ones go, of
// which it held the last copies.
void BM_ShowChangedLeafData(benchmark::State& state) {
    ui::WikiTableView view("weapons", [] { return Json::object(); }, {});
    view.resize(1052, 645);
    // Made on a thread of their own, as the data client and the page's
    // precomputing thread make them.
    const auto fresh = [] {
        std::pair<ui::FancyItems, ui::FancyCache> made;
        std::thread([&made] {
            auto items = std::make_shared<const Json>(*weapons());
            made = {items, ui::build_column_cache(items, "weapons")};
        }).join();
        return made;
    };
    {
        auto [items, cache] = fresh();
        view.set_data(std::move(items), std::move(cache));
        QApplication::processEvents();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto [items, cache] = fresh();
        state.ResumeTiming();
        view.set_data(std::move(items), std::move(cache));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ShowChangedLeafData)->Iterations(5)->Unit(benchmark::kMillisecond);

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

// The table waits FILTER_DEBOUNCE_MS after a keystroke on purpose; that wait
// is no cost, so a keystroke's time is the key's own handling plus the work
// from the debounce timer's firing until the queued repaints are done.
class DebounceClock : public QObject {
public:
    explicit DebounceClock(QTimer* timer) { timer->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && !fired_at) fired_at = std::chrono::steady_clock::now();
        return QObject::eventFilter(watched, event);
    }
    std::optional<std::chrono::steady_clock::time_point> fired_at;
};

QTimer* filter_debounce(ui::FancyTable& table) {
    for (auto* timer : table.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
        if (timer->isSingleShot() && timer->interval() == ui::FILTER_DEBOUNCE_MS) return timer;
    }
    return nullptr;
}

// Seconds one keystroke in `box` costs, the debounce wait left out; nullopt
// when the filter never applied.
std::optional<double> keystroke(QLineEdit& box, QTimer& debounce, Qt::Key key) {
    DebounceClock clock(&debounce);
    const auto typed = std::chrono::steady_clock::now();
    QTest::keyClick(&box, key);
    QApplication::processEvents();
    const auto handled = std::chrono::steady_clock::now();
    if (!QTest::qWaitFor([&] { return clock.fired_at.has_value(); }, 5000)) return std::nullopt;
    QApplication::processEvents();
    const auto shown = std::chrono::steady_clock::now();
    return std::chrono::duration<double>((handled - typed) + (shown - *clock.fired_at)).count();
}

// Arg 0 times typing "7" into the empty Name filter (30,000 rows narrow to
// those holding a 7); arg 1 times the Backspace that widens them back.
void BM_FilterKeystroke30000Materials(benchmark::State& state) {
    constexpr int kMaterials = 30000;
    const ui::FancyItems items = std::make_shared<const Json>(test::generate_materials(kMaterials));
    ui::WikiTableView view("materials", [] { return Json::object(); }, {});
    view.resize(1052, 645);
    view.show();
    view.set_data(items, ui::build_column_cache(items, "materials"));
    ui::FancyTable& table = *view.table();
    // The table lays itself out over a few turns (and may rebuild its filter
    // boxes meanwhile); keystrokes start once none of its timers is pending.
    const auto settled = [&] {
        for (auto* timer : table.findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (timer->isActive()) return false;
        }
        return !table.filter_boxes().empty();
    };
    if (!QTest::qWaitFor(settled, 5000) || !filter_debounce(table)) {
        state.SkipWithError("the table shows no filter box");
        return;
    }
    QTimer& debounce = *filter_debounce(table);
    const bool narrow = state.range(0) == 0;
    int narrowed_rows = 0;
    for (auto _ : state) {
        const auto typed = keystroke(*table.filter_boxes().front(), debounce, Qt::Key_7);
        narrowed_rows = table.display_count();
        const auto erased = keystroke(*table.filter_boxes().front(), debounce, Qt::Key_Backspace);
        if (!typed || !erased || narrowed_rows >= kMaterials || table.display_count() != kMaterials) {
            state.SkipWithError("the filter did not apply");
            return;
        }
        state.SetIterationTime(narrow ? *typed : *erased);
    }
    state.counters["rows_shown"] = narrow ? narrowed_rows : kMaterials;
    state.SetLabel(narrow ? "type 7" : "backspace");
}
BENCHMARK(BM_FilterKeystroke30000Materials)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
