// The rules engine with 50 rules, and one own global through the manager
// with a full fingerprint memory.
#include <benchmark/benchmark.h>

#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/notifications/manager.h"
#include "client/notifications/rules_engine.h"

using namespace vardant::chat;

using namespace vardant::notifications;

namespace {

using namespace vardant;

// 50 rules that a plain kill passes through without a match: each tests names.
std::vector<GlobalNotificationRule> fifty_rules() {
    std::vector<GlobalNotificationRule> rules;
    for (int i = 0; i < 50; ++i) {
        GlobalNotificationRule rule;
        rule.id = "rule-" + std::to_string(i);
        // Priorities cycle through 0 to 6, so several rules share each one.
        rule.priority = i % 7;
        // kill() names its players "Player N", so no rule's "Hunter N" fits.
        rule.player_name = "Hunter " + std::to_string(i);
        // The conditions overlap to vary the rules: rule 1 tests a name alone, while rule 30 tests
        // name, mob, a minimum of 300.0 and the type.
        if (i % 2 == 0) rule.mob_name = "atrox";
        if (i % 3 == 0) rule.min_value = 10.0 * i;
        if (i % 5 == 0) rule.global_types = std::vector<std::string>{"kill", "hof"};
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Each index gives a new player and a new second, so two events with different indexes are never
// alike. The value of 2000.0 is above every minimum in fifty_rules(), whose highest is 480.0.
vardant::chat::GlobalEvent kill(int64_t index) {
    vardant::chat::GlobalEvent event;
    event.timestamp = ChatTime::from_seconds(1'700'000'000 + index);
    event.player_name = "Player " + std::to_string(index);
    event.target_name = "Gloomback Young";
    event.value = 2000.0;
    event.value_unit = "PED";
    return event;
}

void BM_RulesEvaluate50(benchmark::State& state) {
    const RulesEngine engine(fifty_rules());
    // The conversion from the chat event is done once, so the loop times the evaluation alone.
    const GlobalFacts global = GlobalFacts::of(kill(1));
    for (auto _ : state) benchmark::DoNotOptimize(engine.evaluate(global));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RulesEvaluate50)->Unit(benchmark::kMicrosecond);

void BM_ManagerOwnGlobalFullMemory(benchmark::State& state) {
    AppConfig config;
    EventBus bus;
    // Declared after the config and the bus it is built from, so it is destroyed before them.
    NotificationManager manager(config, bus);
    manager.update_rules(fifty_rules());
    manager.set_live();
    int64_t index = 0;
    for (; index < 500; ++index) bus.publish(global_event, kill(index));  // fills the memory
    // Counting on from 500 keeps each event new; a repeated index would send one that was
    // published before.
    for (auto _ : state) bus.publish(global_event, kill(index++));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ManagerOwnGlobalFullMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
