#include <benchmark/benchmark.h>

#include <thread>

#include "client/core/thread.h"

namespace {

void BM_StartThreadAndJoin(benchmark::State& state) {
    for (auto _ : state) vardant::start_thread("bench-worker", [] {}).join();
}
BENCHMARK(BM_StartThreadAndJoin)->UseRealTime();

// The bare cost without naming and registering, for comparison.
void BM_StdThreadAndJoin(benchmark::State& state) {
    for (auto _ : state) std::thread([] {}).join();
}
BENCHMARK(BM_StdThreadAndJoin)->UseRealTime();

}  // namespace
