// The item value rules over a large inventory, and one PED text.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "client/core/inventory_utils.h"

namespace {

using namespace vardant::inventory_utils;
using vardant::Json;

// 5000 catalogue items of mixed kinds and 30 000 inventory rows over them.
struct Inventory {
    // Enrichment looks up both tables by item id; the rows are its input.
    SlimLookup slims;
    MarkupLookup markups;
    std::vector<Json> rows;

    Inventory() {
        static const std::array<const char*, 6> types = {"Weapon", "Material", "Blueprint",
                                                         "Armor",  "Pet",      "Enhancer"};
        // Id 6 becomes "Item 6 (L)", a Weapon with "v" 0.6. As the types repeat every six ids and
        // the suffix every three, only Weapon and Armor items carry "(L)".
        for (int64_t id = 1; id <= 5000; ++id) {
            const bool limited = id % 3 == 0;
            Json slim{{"n", "Item " + std::to_string(id) + (limited ? " (L)" : "")},
                      {"t", types[id % types.size()]},
                      {"v", static_cast<double>(id % 400) / 10},
                      {"w", 100 + static_cast<double>(id % 50)}};
            slims.emplace(id, std::move(slim));
            // One item in ten has a markup, so both outcomes of that lookup are measured.
            if (id % 10 == 0) markups.emplace(id, 1.5);
        }
        for (int64_t i = 0; i < 30'000; ++i) {
            // Ids run from 1 to 5200 but the catalogue ends at 5000, so some rows find no item.
            // Quantities run from 0 to 6.
            Json row{
                {"item_id", i % 5200 + 1}, {"name", "Item"}, {"quantity", i % 7}, {"container", "Calypso"}};
            if (i % 2 == 0) row["value"] = static_cast<double>(i % 1000) / 100;
            // Rows with i % 6 == 2 are even, so each row with a quality rating also has a value.
            if (i % 6 == 2) row["details"] = Json{{"QualityRating", i % 100}};
            rows.push_back(std::move(row));
        }
    }
};

void BM_EnrichInventory(benchmark::State& state) {
    // Built before the timed loop, so only enrichment is measured.
    const Inventory inventory;
    for (auto _ : state) {
        for (const Json& row : inventory.rows) {
            benchmark::DoNotOptimize(enrich_item(row, inventory.slims, inventory.markups));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inventory.rows.size()));
}
BENCHMARK(BM_EnrichInventory)->Unit(benchmark::kMillisecond);

void BM_FormatPed(benchmark::State& state) {
    // Large, tiny, zero and negative amounts take turns, so the figure is an average over them.
    const std::array<double, 8> values = {1234.5, 3.14159, 0.0099, 0.00005, 0, -42.125, 9999999.99, 4.125};
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_ped(values[next]));
        next = (next + 1) % values.size();
    }
}
BENCHMARK(BM_FormatPed);

}  // namespace
