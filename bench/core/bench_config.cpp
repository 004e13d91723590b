// Settings: getters under the lock, the file text of all 62 keys, and loading.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/core/config.h"
#include "client/core/config_values.h"
#include "tests/support/scoped_home.h"

namespace {

namespace fs = std::filesystem;

// Each benchmark runs in a HOME of its own, so loading reads no real user's files.
using vardant::test::ScopedHome;

void BM_ConfigGetText(benchmark::State& state) {
    const ScopedHome home;
    const vardant::AppConfig config;
    for (auto _ : state) benchmark::DoNotOptimize(config.chat_log_path());
}
BENCHMARK(BM_ConfigGetText);

void BM_ConfigGetList(benchmark::State& state) {
    const ScopedHome home;
    vardant::AppConfig config;
    config.set_loot_blacklist(
        {"Shrapnel", "Animal Oil Residue", "Animal Muscle Oil", "Dung", "Vibrant Sweat"});
    for (auto _ : state) benchmark::DoNotOptimize(config.loot_blacklist());
}
BENCHMARK(BM_ConfigGetList);

void BM_ConfigToJsonText(benchmark::State& state) {
    const ScopedHome home;
    const vardant::AppConfigValues values = vardant::DEFAULTS();
    for (auto _ : state) benchmark::DoNotOptimize(vardant::config_to_json_text(values));
}
BENCHMARK(BM_ConfigToJsonText);

void BM_LoadConfigDefaultFile(benchmark::State& state) {
    const ScopedHome home;
    const fs::path path = home.path() / "config.json";
    std::ofstream(path, std::ios::binary) << vardant::config_to_json_text(vardant::DEFAULTS());
    for (auto _ : state) benchmark::DoNotOptimize(vardant::load_config(path));
}
BENCHMARK(BM_LoadConfigDefaultFile);

}  // namespace
