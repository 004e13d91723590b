// compare_manifests over 10,000 entries: a tenth changed, a few added and removed.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "client/core/sha256.h"
#include "client/updater/manifest.h"

namespace {

using vardant::Json;

// With `salt_every` 0 nothing counts as changed; otherwise each index divisible by it gets a
// different hash input. Its size stays 1000 + i either way, so the digest alone tells the two
// versions apart.
Json make_manifest(int count, int salt_every, int offset) {
    Json files = Json::object();
    for (int i = offset; i < count + offset; ++i) {
        const bool changed = salt_every > 0 && i % salt_every == 0;
        files["lib/module_" + std::to_string(i) + ".bin"] = {
            {"sha256", vardant::sha256_hex(std::to_string(i) + (changed ? "new" : ""))}, {"size", 1000 + i}};
    }
    return Json{{"version", "1.0.0"}, {"files", files}};
}

void BM_CompareManifests(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Json local = make_manifest(count, 0, 0);
    // Local holds modules 0 to 9999, remote 50 to 10049: 50 are removed, 50 added, and of the 9950
    // shared ones the 995 multiples of ten differ.
    const Json remote = make_manifest(count, 10, 50);
    for (auto _ : state) benchmark::DoNotOptimize(vardant::updater::compare_manifests(local, remote));
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CompareManifests)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
