// The data client's caches: a memory hit of a small and a large list, a cold
// start from a large cache file, the ASCII-escaped write of it, and search
// round trips against the in-process fake.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <set>

#include "bench/api/allocation_counter.h"
#include "bench/api/bench_data.h"
#include "client/api/data_cache_files.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/temp_dir.h"

using namespace vardant::api;

namespace vardant::bench {
namespace {

namespace fs = std::filesystem;
constexpr size_t kLargeBytes = 20 * 1024 * 1024;

// A cache folder holding a ~1 KB "/weapons" and a ~20 MB "/items", and a
// client that has read both (its base address leads nowhere).
struct WarmCache {
    // Declared first, so the folder is removed last, after the client that works in it is gone.
    test::TempDir dir{"vardant-bench-data"};
    AppConfig config;
    Json small = category_list(1024);
    Json large = category_list(kLargeBytes);
    std::string large_text;
    std::unique_ptr<DataClient> client;

    // The files must exist before the two reads, which load both lists into the client's memory;
    // BM_MemoryHit relies on that.
    WarmCache() {
        api::write_cache_file(dir / "weapons.json", small);
        api::write_cache_file(dir / "items.json", large);
        large_text = write_json(large);
        config.set_api_base_url("http://127.0.0.1:1");
        client = make_client();
        client->get_weapons();
        client->get_items();
    }
    // A new client has nothing in memory yet but uses the same folder, so its first read has to go
    // to the cache file.
    std::unique_ptr<DataClient> make_client() {
        DataClientOptions options;
        options.cache_dir = dir.path();
        return std::make_unique<DataClient>(config, options);
    }
};

// Built on first use and shared by the benchmarks here. Initialisation of a local static is
// thread-safe, which the eight-thread run needs.
WarmCache& warm() {
    static WarmCache cache;
    return cache;
}

void BM_MemoryHit(benchmark::State& state) {
    auto& cache = warm();
    const bool large = state.range(0) == 1;
    // Read after warm(), so building the cache is not counted as allocations of the calls.
    const uint64_t before = allocation_stats().count;
    for (auto _ : state) {
        SharedJson value = large ? cache.client->get_items() : cache.client->get_weapons();
        benchmark::DoNotOptimize(value);
    }
    // The allocation count covers the whole process and the library adds up the counters of the
    // threads, so one thread reports it. kAvgIterations then divides by the iterations of all
    // threads together.
    if (state.thread_index() == 0) {
        state.counters["allocs_per_call"] = benchmark::Counter(
            static_cast<double>(allocation_stats().count - before), benchmark::Counter::kAvgIterations);
    }
    state.SetLabel(large ? "20 MB list" : "1 KB list");
}
// Arg 0 is the small list and Arg 1 the large one. Wall time is reported, so time spent waiting
// for another thread counts too.
BENCHMARK(BM_MemoryHit)->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

void BM_ColdStartFromCacheFile(benchmark::State& state) {
    auto& cache = warm();
    for (auto _ : state) {
        // Creating and destroying the client are part of the measured time.
        auto client = cache.make_client();
        benchmark::DoNotOptimize(client->get_items());
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations() * fs::file_size(cache.dir / "items.json")));
}
BENCHMARK(BM_ColdStartFromCacheFile)->Unit(benchmark::kMillisecond);

// The JSON library's own parse speed, for comparison with the cold start.
void BM_ParseOnly(benchmark::State& state) {
    auto& cache = warm();
    // Parses text already in memory, so no file access is included; freeing the parsed tree is.
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(cache.large_text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cache.large_text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_CacheFileWrite(benchmark::State& state) {
    auto& cache = warm();
    // A file of its own, so the items.json that the cold start reads is not rewritten.
    const fs::path path = cache.dir / "write-bench.json";
    for (auto _ : state) api::write_cache_file(path, cache.large);
    // The size is asked for after the loop, because the loop creates the file.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fs::file_size(path)));
}
BENCHMARK(BM_CacheFileWrite)->Unit(benchmark::kMillisecond);

void BM_SequentialSearch(benchmark::State& state) {
    fake::FakeService service;
    // The service has to run before its base address is handed to the config.
    service.start();
    AppConfig config;
    config.set_api_base_url(service.public_base());
    DataClientOptions options;
    options.cache_dir = warm().dir.path();
    DataClient client(config, options);
    for (auto _ : state) benchmark::DoNotOptimize(client.search("blade"));
    // Counts distinct connection numbers over the recorded requests: 1 means that every request
    // shared one connection, while a number near the request count means that connections were not
    // reused.
    std::set<int> connections;
    for (const auto& request : service.requests()) connections.insert(request.connection_id);
    state.counters["connections"] = static_cast<double>(connections.size());
}
// A fixed 100 iterations keeps the connection count comparable between runs.
BENCHMARK(BM_SequentialSearch)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace vardant::bench
