/*
 * Times a log call below the level against one that passes it, with the same text and arguments.
 * Both share one logger that is set up on first use.
 */
#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>

#include <string>

#include "client/core/logger.h"
#include "client/core/logger_sinks.h"

namespace {

// The level of a normal run (warning), with a null sink in place of stdout.
vardant::log::Logger& quiet_logger() {
    // The static runs the set-up once, however often the benchmark functions are entered, so later
    // runs add no second sink.
    static vardant::log::Logger& logger = []() -> vardant::log::Logger& {
        vardant::log::init_with_console(false, std::make_shared<spdlog::sinks::null_sink_mt>());
        return vardant::log::get_logger("Bench");
    }();
    return logger;
}

void BM_LogBelowLevel(benchmark::State& state) {
    auto& logger = quiet_logger();
    const std::string skill = "Rifle";
    for (auto _ : state) logger.debug("Skill gain: {} {} {}", skill, 0.5273, 123456);
}
BENCHMARK(BM_LogBelowLevel);

void BM_LogEnabledIntoNullSinkAndRing(benchmark::State& state) {
    auto& logger = quiet_logger();
    const std::string skill = "Rifle";
    for (auto _ : state) logger.warning("Skill gain: {} {} {}", skill, 0.5273, 123456);
}
BENCHMARK(BM_LogEnabledIntoNullSinkAndRing);

}  // namespace
