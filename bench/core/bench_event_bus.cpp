/*
 * Times one publish on the event bus, first on a single thread with 0, 1, 3 and 10 subscribers,
 * then with four threads sharing one bus. The subscribers do almost nothing, so the figures show
 * mainly the bus's own cost.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "client/core/event_bus.h"

namespace {

// The size of a chat record: a few texts and numbers.
struct SkillGain {
    std::string skill = "Rifle";
    double amount = 0.5273;
    long long line = 123456;
};

constexpr vardant::Event<SkillGain> skill_gain{"skill_gain"};

void subscribe_n(vardant::EventBus& bus, int count) {
    for (int i = 0; i < count; ++i) {
        bus.subscribe(skill_gain, [](const SkillGain& payload) { benchmark::DoNotOptimize(&payload); });
    }
}

void BM_Publish(benchmark::State& state) {
    vardant::EventBus bus;
    subscribe_n(bus, static_cast<int>(state.range(0)));
    const SkillGain payload;
    for (auto _ : state) bus.publish(skill_gain, payload);
}
BENCHMARK(BM_Publish)->Arg(0)->Arg(1)->Arg(3)->Arg(10);

// Several publishing threads on one bus (3 subscribers).
void BM_PublishContended(benchmark::State& state) {
    // All four threads enter here: a static local is initialised once while the others wait. The
    // bus is never deleted, so it outlasts every publisher.
    static vardant::EventBus* const bus = [] {
        auto* shared = new vardant::EventBus;
        subscribe_n(*shared, 3);
        return shared;
    }();
    const SkillGain payload;
    for (auto _ : state) bus->publish(skill_gain, payload);
}
BENCHMARK(BM_PublishContended)->Threads(4)->UseRealTime();

}  // namespace
