// score_search over a whole list, as the in-game search bar and the loadout
// editor rank on every keystroke. Target: 10,000 names within 10 ms per query.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "client/ui/fuzzy_line_edit.h"

namespace {

using vardant::ui::score_search;

// Item-like names: one to four words from game-ish parts, some with a mark
// suffix, a few with letters beyond ASCII.
std::vector<std::string> generated_names(size_t count) {
    static const std::vector<std::string> words = {
        "Long",    "Blade",   "Arctic",    "Rifle",     "Opalo",     "Sollomate", "Pistol",
        "Armor",   "Harness", "Ünïcode",   "Mk",        "Adjusted",  "Perfected", "Tooth",
        "Scanner", "Finder",  "Amplifier", "Chip",      "Longtooth", "Carbine",   "Knife",
        "Sword",   "Laser",   "Plasma",    "Gauntlets", "Boots",     "Helmet",
    };
    std::mt19937 random(16);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::uniform_int_distribution<int> word_count(1, 4);
    std::vector<std::string> names;
    names.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        for (int w = word_count(random); w > 0; --w) {
            if (!name.empty()) name += ' ';
            name += words[pick(random)];
        }
        if (i % 5 == 0) name += ", Mk " + std::to_string(i % 9);
        names.push_back(std::move(name));
    }
    return names;
}

void BM_ScoreSearch(benchmark::State& state, const char* query) {
    const auto names = generated_names(10000);
    for (auto _ : state) {
        int matches = 0;
        for (const auto& name : names) matches += score_search(name, query) > 0 ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(names.size()));
}

BENCHMARK_CAPTURE(BM_ScoreSearch, lo, "lo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreSearch, long, "long")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreSearch, lng_bld, "lng bld")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScoreSearch, blade_long, "blade long")->Unit(benchmark::kMillisecond);

}  // namespace
