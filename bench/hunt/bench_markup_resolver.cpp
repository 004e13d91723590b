// The markup resolver: a warm resolution (one primary-key read, two map
// lookups, a memo hit), the first item-type question (the helper starts and
// loads the script) and a refresh of a 30,000-item catalogue. The helper is
// $VARDANT_JS_HOST, else the one beside this program.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "client/api/access_token_source.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/hunt/markup_resolver.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/route_helpers.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {
namespace {

// Times the markup resolver against a catalogue served by a fake service inside this process.
// Setup starts that service, points a signed-out client at it and opens a database in a temporary
// folder, and its resolver() builds a fresh resolver on these parts. The benchmarks that time
// resolve() call refresh_exchange_cache() first, outside the timing, so the catalogue has been
// requested before any name is looked up.
class NoToken : public api::AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

Json catalogue(int items) {
    Json list = Json::array();
    for (int i = 0; i < items; ++i) {
        // Numbers start at 1 but names at 0, so the first entry pairs number 1 with "Item 0".
        // Every third entry, from index 0 on, is a Weapon and the others are Material.
        list.push_back(Json{{"i", i + 1},
                            {"n", "Item " + std::to_string(i)},
                            {"t", i % 3 ? "Material" : "Weapon"},
                            {"st", "Animal"},
                            {"v", 1.0},
                            {"w", 100.0 + i % 50}});
    }
    return list;
}

// A fake service answering a catalogue of `items`, a client on it, a database.
struct Setup {
    explicit Setup(int items) {
        log::init(false);
        // The list is built once, when the lambda is created, and each request answers from that
        // captured copy. The route is open because the client has no token to send.
        fake.add_route(fake::route(
            "GET", "/api/market/exchange", fake::Access::open,
            [list = catalogue(items)](const fake::RouteCall&) { return fake::Reply::json(list); }));
        fake.start();
        // The address is taken from the started service and must be in the config before the
        // client is built from it.
        config.set_vardant_base_url(fake.site_base());
        client = std::make_shared<api::VardantClient>(config, tokens);
        db = std::make_unique<Database>(dir.path() / "vardant.db");
    }
    // Each call returns a new resolver that refers to this Setup's database and client, so it must
    // be destroyed before the Setup is.
    std::unique_ptr<MarkupResolver> resolver() {
        MarkupResolverOptions options;
        options.script_path = test::fixture_path("hunt/common/itemTypes.js");
        if (const char* host = std::getenv("VARDANT_JS_HOST")) options.engine_options.host_program = host;
        return std::make_unique<MarkupResolver>(*db, client, nullptr, options);
    }
    // The destructor body runs before any member is destroyed, so the service stops while the
    // client, database and folder still exist.
    ~Setup() { fake.stop(); }

    test::TempDir dir{"bench-markup"};
    fake::FakeService fake;
    AppConfig config;
    NoToken tokens;
    std::shared_ptr<api::VardantClient> client;
    std::unique_ptr<Database> db;
};

void BM_Resolve(benchmark::State& state) {
    Setup setup(300);
    auto resolver = setup.resolver();
    resolver->refresh_exchange_cache();
    for (int i = 0; i < 300; ++i) resolver->resolve("Item " + std::to_string(i));  // warm memo
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolver->resolve("Item " + std::to_string(i)));
        // Walks through all 300 names and returns to 0 after 299, so the loop asks only for names
        // that the warm-up has already resolved.
        i = (i + 1) % 300;
    }
}
BENCHMARK(BM_Resolve)->Unit(benchmark::kMicrosecond);

void BM_FirstCheckerCall(benchmark::State& state) {
    Setup setup(10);
    for (auto _ : state) {
        state.PauseTiming();
        // Only a resolver's first question pays for starting the helper, so every pass needs a new
        // resolver. "Item 1" is in the catalogue of 10.
        auto resolver = setup.resolver();
        resolver->refresh_exchange_cache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(resolver->resolve("Item 1"));
    }
}
// The count is fixed because the library picks iterations by timed work alone, and the paused
// setup could otherwise stretch the run.
BENCHMARK(BM_FirstCheckerCall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshExchangeCache(benchmark::State& state) {
    Setup setup(30000);
    auto resolver = setup.resolver();
    for (auto _ : state) benchmark::DoNotOptimize(resolver->refresh_exchange_cache());
}
BENCHMARK(BM_RefreshExchangeCache)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vardant::hunt
