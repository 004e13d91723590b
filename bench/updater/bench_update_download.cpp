// Streaming a 200 MB generated file from the loopback fake into a file, hashed
// while written: throughput, and how far the peak resident size grows (it must
// stay flat, so no file is ever held whole).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstddef>

#include "client/updater/update_fetch.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/release_manifest.h"
#include "tests/fake_service/release_routes.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kSize = 200ull * 1024 * 1024;

long peak_rss_kib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_DownloadGeneratedFile(benchmark::State& state) {
    const vardant::test::TempDir work("vardant-bench-updater");
    vardant::fake::FakeService fake(vardant::fake::FakeServiceOptions{work.path(), false});
    auto releases = vardant::fake::add_release_routes(fake, work.path());
    releases->add_generated_file("linux", "big.bin", kSize);
    fake.start();
    const std::string url = fake.site_base() + "/client/linux/big.bin";
    const std::string expected = vardant::fake::generated_sha256(kSize);
    auto transport = vardant::updater::make_http_transport();

    const long rss_before = peak_rss_kib();
    for (auto _ : state) {
        const std::string digest = vardant::updater::download_to_file(
            *transport, url, std::chrono::seconds(60), work / "big.bin.tmp", kSize);
        if (digest != expected) state.SkipWithError("digest mismatch");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - rss_before) / 1024.0;
    fake.stop();
}
BENCHMARK(BM_DownloadGeneratedFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
