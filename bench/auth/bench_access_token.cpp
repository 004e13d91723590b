// get_access_token with a valid pair: the path of every signed-in request.
// The token lock is held only to copy the token.
#include <benchmark/benchmark.h>

#include <memory>

#include "client/auth/oauth_client.h"
#include "client/auth/token_json.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/platform/fake/memory_credential_backend.h"
#include "client/platform/url_opener.h"

namespace {

using namespace vardant;

// Takes the place of the system browser and reports success without opening anything.
class NoBrowser : public platform::UrlOpener {
public:
    bool open(const std::string&) override { return true; }
};

// The client is declared last and so released first, before the config, bus, backend and opener it
// was created with.
struct Setup {
    AppConfig config;
    EventBus bus;
    platform::MemoryCredentialBackend backend;
    NoBrowser opener;
    std::shared_ptr<auth::OAuthClient> client;

    Setup() {
        config.set_vardant_base_url("http://127.0.0.1:9");
        // A year ahead, so the token stays valid for the whole run and the benchmark keeps to the
        // path without a refresh.
        const auto expires = auth::utc_now_micros(system_clock()) + std::chrono::hours(24 * 365);
        // The pair is stored before the client is created on this backend, so it is there whenever
        // the client first looks for it.
        backend.set_entry(
            std::string(auth::TokenStore::SERVICE_NAME), std::string(auth::TokenStore::TOKEN_KEY),
            auth::token_set_json({std::string(40, 'a'), "refresh", expires, std::string(auth::SCOPES)}));
        client = auth::OAuthClient::create(config, bus, auth::TokenStore(backend), opener);
    }
};

// One client for all threads, so the run with eight threads shows the cost of sharing its lock.
Setup& setup() {
    static Setup instance;
    return instance;
}

void BM_GetAccessToken(benchmark::State& state) {
    auto& client = *setup().client;
    for (auto _ : state) benchmark::DoNotOptimize(client.get_access_token());
}
BENCHMARK(BM_GetAccessToken)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
