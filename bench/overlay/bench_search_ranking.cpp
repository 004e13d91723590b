// The in-game search bar's ranking, which runs on the GUI thread at each
// delivered answer. Target: 1000 hits with a 5-character query < 5 ms.
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/overlay/search_ranking.h"

namespace vardant {
namespace {

Json thousand_hits() {
    const char* words[] = {"Blade", "Armor",  "Rifle", "Pistol",  "Helmet",
                           "Boots", "Gloves", "Ore",   "Enhancer"};
    Json hits = Json::array();
    for (int i = 0; i < 1000; ++i) {
        hits.push_back(Json{{"Name", std::string(words[i % 9]) + " of the " + words[(i / 9) % 9] + " Mk " +
                                         std::to_string(i)},
                            {"Type", "Weapon"},
                            {"Id", i}});
    }
    return hits;
}

void BM_RankThousandHits(benchmark::State& state) {
    const Json hits = thousand_hits();
    for (auto _ : state) benchmark::DoNotOptimize(overlay::rank_search_hits(hits, "blade"));
}
BENCHMARK(BM_RankThousandHits)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant
