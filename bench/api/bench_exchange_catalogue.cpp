// The exchange catalogue: fetch, inflate, parse and flatten of a generated
// 50 000-item tree from the in-process fake, and the flattening on its own.
#include <benchmark/benchmark.h>

#include "bench/api/allocation_counter.h"
#include "bench/api/bench_data.h"
#include "client/api/access_token_source.h"
#include "client/api/exchange_catalogue.h"
#include "client/api/gzip.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "tests/fake_service/fake_service.h"

using namespace vardant::api;

namespace vardant::bench {
namespace {

constexpr size_t kItems = 50000;

// Stands in for a signed-out user: no token to give and not authenticated.
class NoTokens : public AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

// Members are initialised in the order of declaration, and each one is made from the one before:
// tree, then its text, then the compressed text.
struct Catalogue {
    Json tree = exchange_tree(kItems);
    std::string text = write_json(tree);
    std::string compressed = api::gzip_compress(text);
};

// Built once on first use, so generating and compressing the tree stay outside the timed loops.
Catalogue& catalogue() {
    static Catalogue value;
    return value;
}

void BM_ExchangeCatalogueFetch(benchmark::State& state) {
    const auto& data = catalogue();
    fake::FakeService service;
    // Compressed once here, so the fake's own compression is not measured.
    fake::RouteSpec route;
    route.method = "GET";
    route.pattern = "/api/market/exchange";
    // Capturing by reference is fine because the catalogue is a static that outlives the service.
    // The body is copied for each reply.
    route.handler = [&data](const fake::RouteCall&) {
        fake::Reply reply;
        reply.body = data.compressed;
        reply.content_type = "application/octet-stream";
        reply.headers = {{"Content-Encoding", "gzip"}};
        return reply;
    };
    // The route is added before the service starts, so the first request already finds it.
    service.add_route(route);
    service.start();
    AppConfig config;
    config.set_vardant_base_url(service.site_base());
    NoTokens tokens;
    VardantClient client(config, tokens);

    uint64_t peak = 0;
    for (auto _ : state) {
        // The live bytes are read just before the peak restarts from them, so peak minus this
        // value is the growth during one fetch: 400 MB live before and a peak of 520 MB give 120
        // MB. The fake runs in this process, so its copy of the reply is counted as well.
        const uint64_t live_before = allocation_stats().live_bytes;
        reset_peak();
        Json items = client.get_exchange_items();
        // Keeps the largest growth of the iterations. The items of one round are freed at the end
        // of the loop body, before the next round reads the live bytes.
        peak = std::max(peak, allocation_stats().peak_bytes - live_before);
        // Flattening has to yield one entry per generated item; another count means that something
        // else was timed.
        if (items.size() != kItems) state.SkipWithError("wrong item count");
        benchmark::DoNotOptimize(items);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["wire_MB"] = static_cast<double>(data.compressed.size()) / (1024.0 * 1024.0);
    state.counters["json_MB"] = static_cast<double>(data.text.size()) / (1024.0 * 1024.0);
}
// Part of the work happens on the fake's side, so wall time is reported, not the CPU time of this
// thread.
BENCHMARK(BM_ExchangeCatalogueFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExchangeCatalogueParse(benchmark::State& state) {
    const auto& data = catalogue();
    for (auto _ : state) benchmark::DoNotOptimize(Json::parse(data.text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.text.size()));
}
BENCHMARK(BM_ExchangeCatalogueParse)->Unit(benchmark::kMillisecond);

void BM_ExchangeCatalogueFlatten(benchmark::State& state) {
    const auto& data = catalogue();
    for (auto _ : state) {
        state.PauseTiming();
        // Flattening takes the tree by move and uses it up, so each round needs a fresh copy, made
        // while the clock is paused.
        Json tree = data.tree;
        state.ResumeTiming();
        Json items = api::flatten_exchange_catalogue(std::move(tree));
        benchmark::DoNotOptimize(items);
        state.PauseTiming();
        items = Json();  // freeing is not part of flattening
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExchangeCatalogueFlatten)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant::bench
