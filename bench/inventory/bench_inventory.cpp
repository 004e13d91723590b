// The inventory page on 30,000 generated rows over 20,000 catalogue items,
// five container levels. Targets (no test asserts them): valuing ≤ 60 ms;
// filter + summary + list refill ≤ 250 ms with every row passing, ≤ 20 ms
// with 300; tree build ≤ 400 ms; the whole load reply ≤ 600 ms; chart paint
// of 2,000 points ≤ 16 ms and a hover ≤ 1 ms. Import of a 30,000-row export:
// reading and processing ≤ 500 ms, the preview diff ≤ 50 ms, the preview
// table ≤ 500 ms, the name lookup of 20,000 catalogue items ≤ 50 ms.
// BM_MarkupEdit values again the rows of one item, as a markup edit does;
// BM_DescribeRows makes what the views read from a load's valued rows.
// BM_ValueInventory's records take about 25 MB that are new to the process,
// as at a load; its counters give the page faults and the kernel's time of
// that first touch. With GLIBC_TUNABLES=glibc.malloc.top_pad=67108864 the heap
// keeps its pages from one iteration to the next, and the figure is the
// valuing's own work.
//
// BM_PageLoadReply is the page itself on the fake web service, loading a
// generated inventory of 30,000 or 120,000 rows (about 20 MB of JSON) when
// first shown (second argument 0) or again by its refresh button (1): the
// window's thread's longest step ("stall_ms", CPU time), the longest wait of
// a beat posted to it every 2 ms ("stall_wall_ms"), its whole CPU time during
// the load; the resident memory after the load
// (once the release threads ended, freed memory trimmed) minus before it, and the high mark over the resident
// size before it. "heap_MiB" is what the C library's heap holds after the
// load minus before it: the resident figure also moves by where the heap's
// arenas happen to place the load (about 9 MiB from run to run).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTreeView>

#include "bench/process_memory.h"
#include "bench/ui/gui_heartbeat.h"
#include "bench/ui/offscreen_benchmarks.h"
#include "client/core/clock.h"
#include "client/core/database/database.h"
#include "client/core/inventory_utils.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/inventory/inventory_import.h"
#include "client/ui/dialogs/inventory/inventory_import_dialog.h"
#include "client/ui/dialogs/inventory/value_chart.h"
#include "client/ui/dialogs/inventory/value_chart_geometry.h"
#include "client/ui/pages/inventory/inventory_list_model.h"
#include "client/ui/pages/inventory/inventory_page.h"
#include "client/ui/pages/inventory/inventory_tree_model.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/pages/inventory/inventory_views.h"
#include "client/ui/pages/inventory/loaded_inventory.h"
#include "tests/support/inventory/export_generator.h"
#include "tests/support/inventory/inventory_generator.h"
#include "tests/ui/pages/inventory/inventory_service.h"
#include "tests/ui/pages/inventory/page_harness.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include "tests/support/ui/event_waits.h"

namespace {

using namespace vardant;
using namespace vardant::ui;

constexpr int kRows = 30000;
constexpr int kItems = 20000;

const test::GeneratedInventory& inventory() {
    static const test::GeneratedInventory generated = test::generate_inventory(kRows, kItems, 7);
    return generated;
}

// The inventory and the catalogue as a load has them: parsed, its own.
struct Replies {
    std::vector<Json> rows;
    Json slims;
};

// What a load keeps of its valuing: the lookups and the records.
struct Valued {
    inventory_utils::SlimLookup slims;
    inventory_utils::MarkupLookup markups;
    std::vector<Json> records;
};

// Values the rows as a load does: the catalogue's items and each row of the
// reply become the lookup's entries and the records.
Valued value_all(Replies replies) {
    Valued valued{slim_lookup(std::move(replies.slims)), markup_lookup(inventory().markups), {}};
    valued.records.reserve(replies.rows.size());
    for (Json& row : replies.rows)
        valued.records.push_back(
            inventory_utils::enrich_item(std::move(row), valued.slims, valued.markups, kSlimMember));
    return valued;
}

Replies parsed() { return {inventory().rows, inventory().slims}; }

// The minor page faults and the kernel's CPU time of the calling thread.
struct ThreadUsage {
    double page_faults = 0;
    double kernel_ms = 0;
};

ThreadUsage thread_usage() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {static_cast<double>(usage.ru_minflt), static_cast<double>(usage.ru_stime.tv_sec) * 1e3 +
                                                      static_cast<double>(usage.ru_stime.tv_usec) / 1e3};
}

// The replies made outside the timing.
Replies parsed(benchmark::State& state) {
    state.PauseTiming();
    Replies replies = parsed();
    state.ResumeTiming();
    return replies;
}

const std::vector<Json>& enriched() {
    static const std::vector<Json> records = value_all(parsed()).records;
    return records;
}

// Filter, summary and list refill, as one change of a filter does them, the
// view's rows laid out.
void filter_and_fill(InventoryListModel& model, QTreeView* list, const std::vector<std::string>& names,
                     const std::vector<ListRow>& rows, const std::vector<std::size_t>& by_name,
                     const InventoryFilter& filter) {
    const auto passing = filter_items(enriched(), names, filter);
    std::vector<const Json*> records;
    records.reserve(passing.size());
    for (const auto i : passing) records.push_back(&enriched()[i]);
    benchmark::DoNotOptimize(summary_text(summarize(records)));
    model.show_rows(rows, by_name, passing);
    list->doItemsLayout();
}

// The page keeps what a load valued, and its release thread frees the load
// before it, so the freeing is not timed here. The records' memory is new to
// the heap at each iteration, as at a load: "page_faults" and "kernel_ms"
// (per iteration) are the kernel's part, the first touch of that memory.
void BM_ValueInventory(benchmark::State& state) {
    double faults = 0;
    double kernel_ms = 0;
    for (auto _ : state) {
        Replies replies = parsed(state);
        const ThreadUsage before = thread_usage();
        Valued valued = value_all(std::move(replies));
        const ThreadUsage after = thread_usage();
        faults += after.page_faults - before.page_faults;
        kernel_ms += after.kernel_ms - before.kernel_ms;
        state.PauseTiming();
        valued = {};
        state.ResumeTiming();
    }
    state.counters["page_faults"] = benchmark::Counter(faults, benchmark::Counter::kAvgIterations);
    state.counters["kernel_ms"] = benchmark::Counter(kernel_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ValueInventory)->Unit(benchmark::kMillisecond);

void BM_FilterRefill(benchmark::State& state) {
    InventoryListModel model;
    QTreeView* list = make_list_view(&model, nullptr);
    const auto names = lowered_names(enriched());
    const auto rows = list_rows(enriched(), name_sort_values(enriched()));
    // Made with the rows, on the loading thread.
    const auto by_name = rows_by_name(rows);
    // "weapon item 12" passes about 140 weapons, a few hundred rows.
    InventoryFilter filter;
    if (state.range(0) != kRows) filter.search = "weapon item 12";
    std::size_t passing = 0;
    for (auto _ : state) {
        filter_and_fill(model, list, names, rows, by_name, filter);
        passing = model.shown().size();
    }
    state.counters["rows"] = static_cast<double>(passing);
    delete list;
}
BENCHMARK(BM_FilterRefill)->Arg(kRows)->Arg(300)->Unit(benchmark::kMillisecond);

// The loaded inventory as the page holds it.
const LoadedInventory& loaded() {
    static const LoadedInventory held = [] {
        if (!log::is_initialised()) log::init(true);
        return value_reply(inventory().rows, inventory().slims, inventory().markups, log::get_logger("bench"))
            .inventory;
    }();
    return held;
}

// What a load makes from its valued rows for the views, on the loading
// thread: the names and their order, the list rows, the summary's parts, the
// containers and their labels.
void BM_DescribeRows(benchmark::State& state) {
    LoadedInventory rows;
    rows.enriched = loaded().enriched;
    for (auto _ : state) rows.describe_rows();
}
BENCHMARK(BM_DescribeRows)->Unit(benchmark::kMillisecond);

// The tree of every row, made as the page makes it (the container tree of
// the rows shown, the model's levels sorted, the roots expanded and the
// view's rows laid out), replacing the one shown before.
void BM_TreeBuild(benchmark::State& state) {
    InventoryTreeModel model;
    QTreeView* tree = make_tree_view(&model, nullptr);
    std::vector<std::size_t> all(loaded().enriched.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    for (auto _ : state) {
        model.set_tree(loaded().container_tree(all), loaded().list_rows, loaded().labels);
        tree->expandToDepth(0);
        tree->doItemsLayout();
    }
    delete tree;
}
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond);

// A markup edit as the page makes it: the edited item's rows valued again
// with their list rows and summary parts.
void BM_MarkupEdit(benchmark::State& state) {
    if (!log::is_initialised()) log::init(true);
    ValuedReply reply =
        value_reply(inventory().rows, inventory().slims, inventory().markups, log::get_logger("bench"));
    LoadedInventory& loaded = reply.inventory;  // its own: the edit changes it
    const int64_t item_id = inventory_utils::item_id_of(loaded.enriched[kRows / 2]);
    bool marked = false;
    for (auto _ : state) {
        if (marked)
            loaded.markups.erase(item_id);
        else
            loaded.markups[item_id] = 150.0;
        marked = !marked;
        loaded.value_item(item_id);
    }
}
BENCHMARK(BM_MarkupEdit)->Unit(benchmark::kMillisecond);

void BM_WholeLoadReply(benchmark::State& state) {
    InventoryListModel model;
    QTreeView* list = make_list_view(&model, nullptr);
    for (auto _ : state) {
        const Valued valued = value_all(parsed(state));
        const std::vector<Json>& records = valued.records;
        benchmark::DoNotOptimize(planet_entries(records));
        const auto names = lowered_names(records);
        const auto passing = filter_items(records, names, {});
        const auto rows = list_rows(records, name_sort_values(records));
        model.show_rows(rows, rows_by_name(rows), passing);
        list->doItemsLayout();
        model.clear();
    }
    delete list;
}
BENCHMARK(BM_WholeLoadReply)->Unit(benchmark::kMillisecond);

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The window's thread runs its events until `done`, waiting (not spinning)
// for the next; the longest single run of events and the sum of all, in the
// thread's CPU time.
struct GuiSteps {
    double longest_cpu_ms = 0;
    double total_cpu_ms = 0;

    void run_until(const std::function<bool()>& done) {
        while (!done()) step(QEventLoop::WaitForMoreEvents);
        // What the load left queued: layout, the first paint, deferred deletes.
        for (int i = 0; i < 3; ++i) step(QEventLoop::AllEvents);
    }

private:
    void step(QEventLoop::ProcessEventsFlags flags) {
        const double cpu = thread_cpu_ms();
        QCoreApplication::processEvents(flags);
        const double cpu_ms = thread_cpu_ms() - cpu;
        longest_cpu_ms = std::max(longest_cpu_ms, cpu_ms);
        total_cpu_ms += cpu_ms;
    }
};

// The fake service answering the inventory, catalogue and markups with a
// generated inventory, each body serialised once.
struct GeneratedService {
    explicit GeneratedService(int rows) {
        const test::GeneratedInventory generated = test::generate_inventory(rows, kItems, 7);
        inventory_bytes = generated.rows.dump();
        const auto answer = [this](const char* path, std::string body) {
            service.fake.add_fault(
                fake::Fault::reply_text("GET", path, 200, std::move(body), "application/json", 0));
        };
        answer("/api/users/inventory", inventory_bytes);
        answer("/api/users/inventory/markups", generated.markups.dump());
        answer("/api/market/exchange", generated.slims.dump());
    }

    test::InventoryService service;
    std::string inventory_bytes;
};

void BM_PageLoadReply(benchmark::State& state) {
    GeneratedService generated(static_cast<int>(state.range(0)));
    const bool refresh = state.range(1) != 0;
    AppSignals app_signals;
    QtDialogPort dialogs;
    const auto signed_in = [] {
        AuthState auth;
        auth.authenticated = true;
        auth.scopes = {"inventory:read", "inventory:write"};
        return auth;
    };
    double stall_ms = 0;
    double stall_wall_ms = 0;
    double gui_cpu_ms = 0;
    double held_mib = 0;
    double heap_mib = 0;
    double peak_mib = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto page = std::make_unique<InventoryPage>(InventoryPageArgs{
            app_signals, signed_in, generated.service.client, nullptr, nullptr, {}, dialogs, system_clock()});
        page->resize(1052, 645);
        const auto shown = [&] { return page->loaded() && page->status_label()->isHidden(); };
        if (refresh) {
            page->show();
            GuiSteps().run_until(shown);
        }
        QCoreApplication::processEvents();
        malloc_trim(0);
        const double before = bench::resident_mib();
        const double heap_before = bench::heap_in_use_mib();
        bench::reset_peak();
        state.ResumeTiming();

        GuiSteps steps;
        bench::GuiHeartbeat heartbeat(std::chrono::milliseconds(2));
        if (refresh) {
            page->refresh_button()->click();
        } else {
            page->show();  // the first showing loads
        }
        steps.run_until(shown);
        stall_wall_ms += heartbeat.take_worst_ms();

        state.PauseTiming();
        stall_ms += steps.longest_cpu_ms;
        gui_cpu_ms += steps.total_cpu_ms;
        peak_mib += bench::status_mib("VmHWM") - before;
        // What a refresh replaced is freed on threads of their own.
        if (!test::run_events_until([] { return test::threads_ended({"release"}); }, 60000))
            state.SkipWithError("a release thread did not end");
        malloc_trim(0);  // what the load freed is not held
        held_mib += bench::resident_mib() - before;
        heap_mib += bench::heap_in_use_mib() - heap_before;
        rows = page->enriched_items().size();
        page->cleanup();
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const auto per_run = [&](double sum) { return sum / static_cast<double>(state.iterations()); };
    state.counters["stall_ms"] = per_run(stall_ms);
    state.counters["stall_wall_ms"] = per_run(stall_wall_ms);
    state.counters["gui_cpu_ms"] = per_run(gui_cpu_ms);
    state.counters["held_MiB"] = per_run(held_mib);
    state.counters["heap_MiB"] = per_run(heap_mib);
    state.counters["peak_MiB"] = per_run(peak_mib);
    state.counters["reply_MB"] = static_cast<double>(generated.inventory_bytes.size()) / 1e6;
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PageLoadReply)
    ->ArgsProduct({{kRows, 4 * kRows}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The page, shown with a generated inventory of `rows` rows loaded, switched
// to its Tree view and back to the list, each until the window's thread is
// idle (laid out and painted): the thread's CPU time of each ("tree_ms",
// "list_ms").
void BM_PageViewSwitch(benchmark::State& state) {
    GeneratedService generated(static_cast<int>(state.range(0)));
    AppSignals app_signals;
    QtDialogPort dialogs;
    const auto signed_in = [] {
        AuthState auth;
        auth.authenticated = true;
        auth.scopes = {"inventory:read"};
        return auth;
    };
    InventoryPage page(InventoryPageArgs{
        app_signals, signed_in, generated.service.client, nullptr, nullptr, {}, dialogs, system_clock()});
    page.resize(1052, 645);
    page.show();
    GuiSteps().run_until([&] { return page.loaded() && page.status_label()->isHidden(); });
    double tree_ms = 0;
    double list_ms = 0;
    const auto switch_to = [](InventoryPage& shown, int mode) {
        GuiSteps steps;
        const double cpu = thread_cpu_ms();
        shown.set_view(mode);
        steps.run_until([] { return true; });
        return thread_cpu_ms() - cpu;
    };
    for (auto _ : state) {
        tree_ms += switch_to(page, VIEW_TREE);
        state.PauseTiming();
        list_ms += switch_to(page, VIEW_LIST);
        state.ResumeTiming();
    }
    const auto per_run = [&](double sum) { return sum / static_cast<double>(state.iterations()); };
    state.counters["tree_ms"] = per_run(tree_ms);
    state.counters["list_ms"] = per_run(list_ms);
    page.cleanup();
}
BENCHMARK(BM_PageViewSwitch)->Arg(kRows)->Arg(120000)->Unit(benchmark::kMillisecond)->Iterations(3);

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

const std::string& export_text() {
    static const std::string text = test::generate_export_tsv(kRows, inventory().slims, 7);
    return text;
}

const inventory_utils::SlimLookup& slims() {
    static const inventory_utils::SlimLookup lookup = slim_lookup(inventory().slims);
    return lookup;
}

void BM_ImportReadAndProcess(benchmark::State& state) {
    const NameLookup lookup = build_name_lookup(slims());
    std::size_t items = 0;
    for (auto _ : state) {
        const ImportInput input = read_import_input(export_text());
        const ImportParse parse = process_items(input.rows, lookup);
        items = parse.resolved.size() + parse.unresolved.size();
    }
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_ImportReadAndProcess)->Unit(benchmark::kMillisecond);

void BM_ImportDiff(benchmark::State& state) {
    ImportParse parse = process_items(read_import_input(export_text()).rows, build_name_lookup(slims()));
    for (auto _ : state) benchmark::DoNotOptimize(compute_diff(parse.resolved, parse.unresolved, enriched()));
}
BENCHMARK(BM_ImportDiff)->Unit(benchmark::kMillisecond);

void BM_ImportNameLookup(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(build_name_lookup(slims()));
}
BENCHMARK(BM_ImportNameLookup)->Unit(benchmark::kMillisecond);

// The preview of 30,000 distinct items (every row its own item).
void BM_ImportPreviewFill(benchmark::State& state) {
    std::string text = "Name\tQuantity\tValue\n";
    for (int i = 0; i < kRows; ++i) text += "Thing " + std::to_string(i) + "\t1\t0.5\n";
    QtDialogPort dialogs;
    InventoryImportDialog wizard(ImportDialogArgs{nullptr, {}, slims(), nullptr, false, dialogs});
    wizard.text_box()->setPlainText(QString::fromStdString(text));
    wizard.on_parse();
    for (auto _ : state) wizard.show_preview();
    state.counters["rows"] = static_cast<double>(wizard.preview_table()->rowCount());
}
BENCHMARK(BM_ImportPreviewFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return vardant::bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR);
}
