/*
 * Times turning doubles into text: the program's shortest and two-place formats, with plain
 * std::to_chars for comparison. All three walk the same 1024 values in the same order, so their
 * figures can be set side by side.
 */
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <vector>

#include "client/core/numbers.h"

namespace {

// A mix of the magnitudes the program writes: ratios, prices, counts, tiny
// and huge values that switch notation.
std::vector<double> sample_values() {
    // A fixed seed gives the same values in every run, which keeps results comparable.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    for (int i = 0; i < 1024; ++i) {
        const double base = unit(random);
        switch (i % 4) {
            case 0:
                values.push_back(base);
                break;
            case 1:
                values.push_back(base * 10000.0);
                break;
            case 2:
                // The cast through int drops the fraction, leaving a whole number: 0.25 becomes
                // 250000.
                values.push_back(static_cast<double>(static_cast<int>(base * 1e6)));
                break;
            default:
                // Only i % 4 == 3 arrives here, so i % 8 is 3 or 7: index 3 gives a tiny value,
                // index 7 a huge one.
                values.push_back(base * (i % 8 == 3 ? 1e-7 : 1e20));
                break;
        }
    }
    return values;
}

void BM_FormatShortest(benchmark::State& state) {
    const auto values = sample_values();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vardant::format_shortest(values[i++ % values.size()]));
    }
}
BENCHMARK(BM_FormatShortest);

void BM_PlainToChars(benchmark::State& state) {
    const auto values = sample_values();
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i++ % values.size()]);
        // to_chars writes no terminating zero; result.ptr marks the end of the text.
        benchmark::DoNotOptimize(std::string(buffer, result.ptr));
    }
}
BENCHMARK(BM_PlainToChars);

void BM_FormatFixedTwoPlaces(benchmark::State& state) {
    const auto values = sample_values();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vardant::format_fixed(values[i++ % values.size()], 2));
    }
}
BENCHMARK(BM_FormatFixedTwoPlaces);

}  // namespace
