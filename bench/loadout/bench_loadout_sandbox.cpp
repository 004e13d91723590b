// The warm evaluation inside this process, on the sandbox directly: set
// against BM_Evaluate_Warm it gives the cost of the process boundary.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "client/loadout/js_host/js_sandbox.h"
#include "client/loadout/script_protocol.h"

namespace vardant::bench {
// Texts made by the calculator's benchmark helpers (compiled with RTTI).
std::vector<std::string> sandbox_scripts();
std::vector<std::string> sandbox_resident_fields();
std::string sandbox_loadout_text();
}  // namespace vardant::bench

namespace {

using namespace vardant::loadout;

void BM_Evaluate_Warm_InProcess(benchmark::State& state) {
    JsSandbox sandbox(SandboxLimits{});
    const std::string limit = protocol::milliseconds_field(5000);
    const char* const NAMES[] = {"loadoutCalculations.js", "loadoutEffects.js", "loadoutEvaluator.js"};
    const auto scripts = vardant::bench::sandbox_scripts();
    for (std::size_t i = 0; i < scripts.size(); ++i)
        sandbox.handle(protocol::encode(protocol::LOAD, {limit, NAMES[i], scripts[i]}));
    const auto resident = vardant::bench::sandbox_resident_fields();
    std::vector<std::string_view> fields = {limit};
    fields.insert(fields.end(), resident.begin(), resident.end());
    sandbox.handle(protocol::encode(protocol::RESIDENT, fields));
    const std::string loadout = vardant::bench::sandbox_loadout_text();
    const std::string options = R"({"effectsCatalog":[],"effectCaps":{}})";
    const std::string call =
        protocol::encode(protocol::CALL, {limit, "evaluateLoadout", "jrj", loadout, "context", options});
    for (auto _ : state) benchmark::DoNotOptimize(sandbox.handle(call));
}
BENCHMARK(BM_Evaluate_Warm_InProcess)->Unit(benchmark::kMillisecond);

}  // namespace
