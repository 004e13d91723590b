// The exchange's costs on the GUI thread: the item lookup of a 50 000-item
// catalogue, the steps of applying such a catalogue with 1 000 own orders
// held, the enrichment of 1 000 orders, an order's state and age, and a
// favourites change with its file write; plus the heap the catalogue and its
// lookup hold.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>

#include "bench/api/allocation_counter.h"
#include "client/exchange/favourites_store.h"
#include "client/exchange/order_utils.h"
#include "tests/exchange/support/exchange_generator.h"
#include "tests/support/temp_dir.h"

namespace vardant::bench {
namespace {

using namespace exchange::order_utils;

constexpr int kItems = 50000;
constexpr int kOrders = 1000;
const TimePoint kNow = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1};

const Json& catalogue() {
    static const Json items = test::generate_exchange_catalogue(kItems, 1);
    return items;
}

const Json& own_orders() {
    static const Json orders = [] {
        std::vector<int64_t> ids;
        for (int64_t id = 1; id <= kItems; ++id) ids.push_back(id);
        return test::generate_orders(kOrders, ids, 2);
    }();
    return orders;
}

void BM_MakeItemLookup(benchmark::State& state) {
    const Json& items = catalogue();
    uint64_t added = 0;
    for (auto _ : state) {
        const auto before = allocation_stats().live_bytes;
        reset_peak();
        ItemLookup lookup = make_item_lookup(items);
        added = allocation_stats().peak_bytes - before;
        benchmark::DoNotOptimize(lookup);
    }
    state.counters["bytes_added"] = static_cast<double>(added);
}
BENCHMARK(BM_MakeItemLookup)->Unit(benchmark::kMillisecond);

// What the store does with a catalogue reply while own orders are held: the
// new lookup, the held orders stripped of their display keys, enriched again
// as the store holds them and keyed for its lists.
void BM_ApplyCatalogueWithOwnOrders(benchmark::State& state) {
    const Json& items = catalogue();
    const KeyedOrders held =
        keyed_orders(enrich_orders(own_orders(), make_item_lookup(items), kNow, SlimMember::left_out));
    for (auto _ : state) {
        ItemLookup lookup = make_item_lookup(items);
        KeyedOrders enriched = enrich_again(held.orders, lookup, kNow, SlimMember::left_out);
        benchmark::DoNotOptimize(enriched);
    }
}
BENCHMARK(BM_ApplyCatalogueWithOwnOrders)->Unit(benchmark::kMillisecond);

void BM_EnrichOrders(benchmark::State& state) {
    const ItemLookup lookup = make_item_lookup(catalogue());
    const Json& orders = own_orders();
    for (auto _ : state) benchmark::DoNotOptimize(enrich_orders(orders, lookup, kNow));
}
BENCHMARK(BM_EnrichOrders)->Unit(benchmark::kMillisecond);

void BM_StateAndAge(benchmark::State& state) {
    const Json bumped = "2023-12-27T08:30:00Z";
    for (auto _ : state) {
        benchmark::DoNotOptimize(compute_state(bumped, kNow));
        benchmark::DoNotOptimize(format_age(bumped, kNow));
    }
}
BENCHMARK(BM_StateAndAge);

void BM_FavouritesChangeWithFileWrite(benchmark::State& state) {
    test::TempDir folder;
    exchange::FavouritesStore store(nullptr, folder.path() / "favourites.json");
    for (int id = 1; id <= 200; ++id) store.add_favourite(id);
    for (auto _ : state) store.toggle_favourite(424242);
}
BENCHMARK(BM_FavouritesChangeWithFileWrite)->Unit(benchmark::kMicrosecond);

// The heap a store holds for the catalogue: the list and its lookup.
void BM_CatalogueHeld(benchmark::State& state) {
    const std::string text = write_json(catalogue());
    uint64_t held = 0;
    for (auto _ : state) {
        const auto before = allocation_stats().live_bytes;
        const auto items = std::make_shared<const Json>(Json::parse(text));
        const ItemLookup lookup = make_item_lookup(*items);
        held = allocation_stats().live_bytes - before;
        benchmark::DoNotOptimize(lookup);
    }
    state.counters["bytes_held"] = static_cast<double>(held);
}
BENCHMARK(BM_CatalogueHeld)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vardant::bench
