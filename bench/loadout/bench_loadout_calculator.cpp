// The calculator on the contract scripts with a synthetic set of about 10 MB:
// a warm evaluation, a new entity set, a calculator's start, every weapon in
// turn, and the figures of strip_esm and of the helper's memory.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/loadout/synthetic_entities.h"
#include "client/loadout/loadout_bridge.h"
#include "client/loadout/loadout_calculator.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::bench {
namespace {

loadout::ScriptEngineOptions options() {
    loadout::ScriptEngineOptions result;
    result.host_program = VARDANT_JS_HOST_PROGRAM;
    return result;
}

std::string contract() { return fixture_file("loadout/scripts/contract"); }

// Built once, at the first call, and then handed out by reference, so repeated evaluations see the
// same list pointers. The warm benchmarks need that, as lists under new pointers count as a new
// set.
const loadout::LoadoutEntities& entities() {
    static const loadout::LoadoutEntities set = synthetic_entities();
    return set;
}

Json ranged() { return Json::parse(test::read_file(test::fixture_path("loadout/loadouts/ranged.json"))); }

// The helper's resident memory in kB, from /proc.
double helper_rss_kb(long long pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // Reads up to the line that begins with "VmRSS:", a label of six characters; stod skips the
    // blanks after it and stops at the unit, so "VmRSS:   51200 kB" gives 51200. A process that
    // has gone, or a status without that line, gives 0.
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
    }
    return 0;
}

void BM_Evaluate_Warm(benchmark::State& state) {
    loadout::LoadoutCalculator calculator(contract(), options());
    const Json loadout = ranged();
    // This first evaluation is untimed: it bears the cost of a set the calculator has not seen,
    // which BM_Evaluate_NewEntitySet measures.
    calculator.evaluate(loadout, entities());
    for (auto _ : state) benchmark::DoNotOptimize(calculator.evaluate(loadout, entities()));
    state.counters["set_bytes"] = static_cast<double>(entities_json_size(entities()));
    state.counters["helper_rss_kB"] = helper_rss_kb(calculator.helper_pid());
}
BENCHMARK(BM_Evaluate_Warm)->Unit(benchmark::kMillisecond);

void BM_Evaluate_NewEntitySet(benchmark::State& state) {
    loadout::LoadoutCalculator calculator(contract(), options());
    const Json loadout = ranged();
    for (auto _ : state) {
        state.PauseTiming();
        // The same lists under new pointers: a new set for the calculator.
        loadout::LoadoutEntities fresh;
        // Copies each list in full while the clock is stopped. Copying only the pointers would
        // leave the set the same, and the loop would measure warm evaluations.
        for (const auto& [key, list] : entities()) fresh[key] = std::make_shared<const Json>(*list);
        state.ResumeTiming();
        benchmark::DoNotOptimize(calculator.evaluate(loadout, fresh));
    }
}
BENCHMARK(BM_Evaluate_NewEntitySet)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CalculatorStart(benchmark::State& state) {
    for (auto _ : state) {
        // The calculator also ends within the loop body, so the time covers its start and its
        // teardown.
        loadout::LoadoutCalculator calculator(contract(), options());
        benchmark::DoNotOptimize(calculator.helper_pid());
    }
}
BENCHMARK(BM_CalculatorStart)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_AllWeapons(benchmark::State& state) {
    loadout::LoadoutCalculator calculator(contract(), options());
    Json loadout = ranged();
    const auto names = weapon_names(entities());
    calculator.evaluate(loadout, entities());
    std::vector<double> times;
    for (auto _ : state) {
        // Each pass starts afresh, so the figures after the loop describe the last pass alone.
        times.clear();
        for (const auto& name : names) {
            loadout["Gear"]["Weapon"]["Name"] = name;
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(calculator.evaluate(loadout, entities()));
            times.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double time : times) total += time;
    state.counters["weapons"] = static_cast<double>(names.size());
    state.counters["mean_ms"] = total / static_cast<double>(times.size());
    // Needs the sorted order and at least one weapon. With 3000 times the index is 3000 * 99 / 100
    // = 2970, so 29 slower evaluations lie above the figure.
    state.counters["p99_ms"] = times[times.size() * 99 / 100];
}
BENCHMARK(BM_AllWeapons)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StripEsm_300KB(benchmark::State& state) {
    std::string source;
    // Whole copies of the two scripts are added until the text reaches 307200 bytes, so it may run
    // over by part of a copy; the counter gives the real size. The pair must not be empty, or the
    // loop would not end.
    const std::string file = loadout::read_script_file(contract() + "/loadoutEvaluator.js") +
                             loadout::read_script_file(contract() + "/loadoutEffects.js");
    while (source.size() < 300 * 1024) source += file;
    for (auto _ : state) benchmark::DoNotOptimize(loadout::strip_esm(source));
    state.counters["bytes"] = static_cast<double>(source.size());
}
BENCHMARK(BM_StripEsm_300KB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant::bench
