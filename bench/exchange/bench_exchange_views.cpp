// The exchange views offscreen on generated data served by the fake service:
// 50 000 catalogue items (one in a hundred an Opalo), a book of 2 x 500
// orders, 1 000 own orders and 30 000 inventory rows. Targets (no test
// asserts them): a keystroke filter matching about 1 % <= 16 ms and matching
// all <= 50 ms; a header click <= 100 ms; items_changed <= 300 ms; filling a
// held book <= 30 ms (through the fake: a figure); My Orders <= 50 ms;
// favourites with 200 items in 10 folders <= 10 ms; the inventory filter
// <= 200 ms; the window wanted with 50 000 items <= 50 ms. And the user's
// orders as a 20 MB reply (119 157 orders): the window's thread blocked at
// most 100 ms, at most 60 MB held after the load and 100 MB at its peak
// above what was held before.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/process_memory.h"
#include "bench/ui/gui_heartbeat.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/platform/file_system.h"
#include "client/platform/process.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_favourites_view.h"
#include "client/ui/pages/exchange/exchange_inventory_view.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_orders_view.h"
#include "client/ui/pages/exchange/exchange_views.h"
#include "tests/api/api_test_support.h"
#include "tests/exchange/support/exchange_generator.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace {

using namespace vardant;

constexpr int kItems = 50000;
constexpr int kBookSide = 500;
constexpr int kOwnOrders = 1000;
constexpr int kInventoryRows = 30000;
constexpr int64_t kBookItem = 1;
constexpr int kWaitMs = 60000;
// As compact JSON about 20 MB.
constexpr int kLargeOwnOrders = 119157;
// With the members an inventory reply carries, about 20 MB.
constexpr int kLargeInventoryRows = 120419;

void write_fixture(const std::filesystem::path& dir, const char* name, const Json& value) {
    platform::write_file_atomically(dir / "site" / name, value.dump());
}

Json catalogue() {
    Json items = test::generate_exchange_catalogue(kItems, 1);
    for (size_t i = 0; i < items.size(); i += 100)
        items[i]["n"] = "Opalo " + items[i]["n"].get<std::string>();
    return items;
}

// What the fake service holds and what the world loads at its start.
struct Shape {
    int own_orders = kOwnOrders;
    bool load_orders = true;
    int inventory_rows = kInventoryRows;
    bool load_inventory = true;
    // The views in the window's look, else the page's.
    bool window_look = false;
};

// An inventory entry with the members the service sends beside the three the views read.
Json inventory_entry(int i) {
    return {{"item_id", i % kItems + 1},
            {"quantity", i % 7 + 1},
            {"value", 0.5 * (i % 40)},
            {"name", "Generated Item " + std::to_string(i)},
            {"container", "CARRIED"},
            {"location", "Calypso"},
            {"imported_at", "2024-03-01T10:20:00Z"}};
}

struct World {
    explicit World(Shape shape = {}) {
        std::filesystem::create_directories(fixtures.path() / "site");
        write_fixture(fixtures.path(), "exchange.json", catalogue());
        std::vector<int64_t> ids(kItems);
        std::iota(ids.begin(), ids.end(), int64_t{1});
        Json book_orders = test::generate_orders(2 * kBookSide, {kBookItem}, 3);
        Json book = {{"buy", Json::array()}, {"sell", Json::array()}};
        for (Json& order : book_orders)
            book[order["type"] == "SELL" ? "sell" : "buy"].push_back(std::move(order));
        write_fixture(fixtures.path(), "item_orders.json", Json{{std::to_string(kBookItem), book}});
        const std::string mine = test::generate_orders(shape.own_orders, ids, 2).dump();
        own_orders_bytes = mine.size();
        platform::write_file_atomically(fixtures.path() / "site" / "my_orders.json", mine);
        Json inventory = Json::array();
        for (int i = 0; i < shape.inventory_rows; ++i) inventory.push_back(inventory_entry(i));
        const std::string held = inventory.dump();
        inventory_bytes = held.size();
        platform::write_file_atomically(fixtures.path() / "site" / "inventory.json", held);

        fake = std::make_unique<fake::FakeService>(fake::FakeServiceOptions{fixtures.path(), true});
        fake->start();
        fake->add_token(test::kTestToken);
        config.set_api_base_url(fake->public_base());
        config.set_vardant_base_url(fake->site_base());
        client = std::make_shared<api::VardantClient>(config, tokens);
        store = std::make_shared<exchange::ExchangeStore>(client, nullptr,
                                                          exchange::ExchangeStoreOptions{&clock, {}});
        favourites =
            std::make_shared<exchange::FavouritesStore>(nullptr, fixtures.path() / "favourites.json");
        for (int folder = 0; folder < 10; ++folder) {
            const std::string id = favourites->create_folder("Folder " + std::to_string(folder));
            for (int item = 0; item < 20; ++item) favourites->add_favourite(folder * 20 + item + 1, id);
        }
        views = std::make_unique<ui::ExchangeViews>(
            ui::ExchangeViewsArgs{shape.window_look ? ui::ExchangeLook::overlay() : ui::ExchangeLook::page(),
                                  host, store, favourites, dialogs, clock},
            &owner);
        auto* column = new QVBoxLayout(&owner);
        column->addWidget(views->tabs);
        column->addWidget(views->stack, 1);
        owner.resize(1100, 700);
        owner.show();
        await(&exchange::ExchangeStore::items_changed, [this] { store->load_items(); });
        if (shape.load_orders)
            await(&exchange::ExchangeStore::my_orders_changed, [this] { store->load_my_orders(); });
        if (shape.load_inventory)
            await(&exchange::ExchangeStore::inventory_changed, [this] { store->load_inventory(); });
        await(&exchange::ExchangeStore::item_orders_changed, [this] { views->show_order_book(kBookItem); });
    }
    ~World() {
        views.reset();
        client->close();
        fake->stop();
    }

    template <class Signal, class Start>
    void await(Signal signal, Start start) {
        QSignalSpy done(store.get(), signal);
        start();
        if (!test::run_events_until([&] { return !done.isEmpty(); }, kWaitMs)) std::abort();
    }

    test::TempDir fixtures{"vardant-bench-exchange-views"};
    size_t own_orders_bytes = 0;
    size_t inventory_bytes = 0;
    std::unique_ptr<fake::FakeService> fake;
    AppConfig config;
    test::FakeClock clock;
    test::FixedTokenSource tokens;
    std::shared_ptr<api::VardantClient> client;
    std::shared_ptr<exchange::ExchangeStore> store;
    std::shared_ptr<exchange::FavouritesStore> favourites;
    QWidget owner;
    ui::ExchangeViewsCallbacks host{[](const Json&) {}, [this]() -> QWidget* { return &owner; }};
    test::ScriptedDialogPort dialogs;
    std::unique_ptr<ui::ExchangeViews> views;
};

// Made on first use, dropped before the application goes.
std::unique_ptr<World> the_world;

World& world() {
    if (!the_world) the_world = std::make_unique<World>();
    return *the_world;
}

// Two texts in turn, so every keystroke changes the field.
void BM_FilterKeystroke(benchmark::State& state) {
    World& w = world();
    const bool all = state.range(0) == 1;
    const QString texts[2] = {all ? "" : "opalo", all ? " " : "opal"};
    int turn = 0;
    for (auto _ : state) w.views->browse->search->setText(texts[turn++ % 2]);
    state.counters["rows"] = w.views->browse->item_tree->model()->rowCount();
    w.views->browse->search->clear();
}
BENCHMARK(BM_FilterKeystroke)->Arg(0)->Arg(1)->ArgNames({"all"})->Unit(benchmark::kMillisecond);

void BM_HeaderClick(benchmark::State& state) {
    World& w = world();
    int turn = 0;
    for (auto _ : state) {
        w.views->browse->item_tree->sortByColumn(ui::COL_NAME,
                                                 turn++ % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}
BENCHMARK(BM_HeaderClick)->Unit(benchmark::kMillisecond);

void BM_ItemsChanged(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) emit w.store->items_changed();
}
BENCHMARK(BM_ItemsChanged)->Unit(benchmark::kMillisecond);

// The book is held by the store: its arrival fills both tables.
void BM_FillHeldBook(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) emit w.store->item_orders_changed(kBookItem);
    state.counters["rows"] = w.views->browse->order_book->sell_table->topLevelItemCount() +
                             w.views->browse->order_book->buy_table->topLevelItemCount();
}
BENCHMARK(BM_FillHeldBook)->Unit(benchmark::kMillisecond);

// From the double-click to the filled tables, through the fake service.
void BM_OpenBookThroughFake(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        w.await(&exchange::ExchangeStore::item_orders_changed, [&w] { w.views->show_order_book(kBookItem); });
    }
}
BENCHMARK(BM_OpenBookThroughFake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MyOrdersRebuild(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) w.views->orders_view->populate_orders_tree();
}
BENCHMARK(BM_MyOrdersRebuild)->Unit(benchmark::kMillisecond);

void BM_FavouritesRebuild(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) w.views->favourites_view->populate_favourites();
}
BENCHMARK(BM_FavouritesRebuild)->Unit(benchmark::kMillisecond);

// Every row listed, or those whose name holds a search (one in a hundred).
void BM_InventoryFilter(benchmark::State& state) {
    World& w = world();
    w.views->inventory_view->search->setText(state.range(0) == 1 ? "opalo" : "");
    for (auto _ : state) w.views->inventory_view->filter_inventory();
    state.counters["rows"] = w.views->inventory_view->tree->model()->rowCount();
    w.views->inventory_view->search->clear();
}
BENCHMARK(BM_InventoryFilter)->Arg(0)->Arg(1)->ArgNames({"search"})->Unit(benchmark::kMillisecond);

// Ctrl+E on a window whose store already holds the catalogue.
void BM_WantedWithFullCatalogue(benchmark::State& state) {
    World& w = world();
    overlay::ExchangeOverlay window({w.config, w.fixtures.path() / "config.json", w.store, w.favourites,
                                     nullptr, &w.dialogs, &w.clock, nullptr});
    for (auto _ : state) {
        window.set_wants_visible(true);
        state.PauseTiming();
        window.set_wants_visible(false);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WantedWithFullCatalogue)->Unit(benchmark::kMillisecond);

// Until no thread of the store's or of a release runs: what they free
// counts before or after a step, not within it.
void await_threads_ended() {
    const auto running = [] {
        for (const ThreadInfo& thread : active_threads()) {
            if (thread.name == "release" || thread.name.starts_with("exchange-")) return true;
        }
        return false;
    };
    if (!test::run_events_until([&] { return !running(); }, kWaitMs)) std::abort();
}

// One of the user's lists as one large reply, loaded as its tab is opened.
// "stall_ms": the longest time the window's thread did not answer (a beat
// posted to it every 2 ms); "held_MB": resident memory after the load minus
// before, and "heap_MB" the heap's part of it (what is allocated and not
// freed, which the resident size shows only once freeing threads ended and
// the heap gave pages back); "peak_MB": the high mark during the load minus
// before (the fake service runs in this process: its answer's text, 20-30 MB,
// counts here).
template <class Signal>
void large_reply(benchmark::State& state, World& w, void (exchange::ExchangeStore::*load)(), Signal loaded,
                 int tab, const QTreeView* list, size_t reply_bytes) {
    {
        // The fake service reads its lists at the first call: not counted.
        exchange::ExchangeStore seed(w.client, nullptr, exchange::ExchangeStoreOptions{&w.clock, {}});
        QSignalSpy done(&seed, loaded);
        (seed.*load)();
        if (!test::run_events_until([&] { return !done.isEmpty(); }, kWaitMs)) std::abort();
    }
    await_threads_ended();
    QCoreApplication::processEvents();
    platform::release_free_memory();
    const double before = bench::status_mib("VmRSS");
    const double heap_before = bench::heap_in_use_mib();
    const bool peak_reset = bench::reset_peak();
    double longest = 0;
    for (auto _ : state) {
        bench::GuiHeartbeat heartbeat(std::chrono::milliseconds(2));
        w.await(loaded, [&w, tab] { w.views->set_tab(tab); });
        // What the arrival left to the event loop: the view's layout and paint.
        test::run_events_for(50);
        longest = std::max(longest, heartbeat.take_worst_ms());
    }
    await_threads_ended();
    platform::release_free_memory();
    state.counters["reply_MB"] = double(reply_bytes) / 1e6;
    state.counters["rows"] = list->model()->rowCount();
    state.counters["stall_ms"] = longest;
    state.counters["held_MB"] = (bench::status_mib("VmRSS") - before) * 1.048576;
    state.counters["heap_MB"] = (bench::heap_in_use_mib() - heap_before) * 1.048576;
    if (peak_reset) state.counters["peak_MB"] = (bench::status_mib("VmHWM") - before) * 1.048576;
}

// The user's orders, on the page (its list in state order) or in the window (sorted by age).
void BM_LargeMyOrdersReply(benchmark::State& state) {
    World w({.own_orders = kLargeOwnOrders, .load_orders = false, .window_look = state.range(0) == 1});
    large_reply(state, w, &exchange::ExchangeStore::load_my_orders,
                &exchange::ExchangeStore::my_orders_changed, ui::ExchangeViews::TAB_ORDERS,
                w.views->orders_view->tree, w.own_orders_bytes);
}
BENCHMARK(BM_LargeMyOrdersReply)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"window"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LargeInventoryReply(benchmark::State& state) {
    World w({.inventory_rows = kLargeInventoryRows, .load_inventory = false});
    large_reply(state, w, &exchange::ExchangeStore::load_inventory,
                &exchange::ExchangeStore::inventory_changed, ui::ExchangeViews::TAB_INVENTORY,
                w.views->inventory_view->tree, w.inventory_bytes);
}
BENCHMARK(BM_LargeInventoryReply)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VARDANT_SOURCE_DIR "/tests/ui/qpa/one_screen.json");
    qputenv("TZ", "UTC");
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    the_world.reset();
    return 0;
}
