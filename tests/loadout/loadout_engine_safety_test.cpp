// Scripts that run away, helpers that die or misbehave: each failure costs
// its own request only, the program survives, and no helper is left behind.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

#include "client/core/logger.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/script_engine.h"
#include "client/platform/helper_channel.h"
#include "client/platform/process_runner.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vardant::loadout {
namespace {

using namespace std::chrono_literals;
using test::engine_options;
using test::loadout_scripts;

const char* const RUNAWAYS[] = {"loop", "alloc-array", "alloc-map", "recurse"};

bool runaway_error_fits(const std::string& name, const std::string& line) {
    const std::string prefix = "[Vardant.JSBridge] Error calling evaluateLoadout: ";
    if (!line.starts_with(prefix)) return false;
    const std::string error = line.substr(prefix.size());
    // Every runaway fails alone; with the default limits a machine busy
    // enough reaches the time limit before the stack or heap limit.
    if (error.starts_with("script time-out after ")) return true;
    if (name == "loop") return false;
    if (name == "recurse") return error == "RangeError: Maximum call stack size exceeded";
    // Which of the two V8 chooses for a growing heap is its own affair.
    return error == "script ran out of memory" || error.starts_with("script engine ended unexpectedly (");
}

class LoadoutEngineSafety : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }
    test::LogCapture log_;
};

TEST_F(LoadoutEngineSafety, RunawayScriptsFailAloneWithTheDefaultLimits) {
    long long pid = -1;
    {
        LoadoutCalculator calculator(loadout_scripts("edge"), engine_options());
        const auto entities = test::fixture_entities();
        for (const char* name : RUNAWAYS) {
            log_.clear();
            EXPECT_EQ(calculator.evaluate(test::named_loadout(name), entities), LoadoutStats{}) << name;
            const auto errors = log_.lines_starting("[Vardant.JSBridge] Error calling");
            ASSERT_EQ(errors.size(), 1u) << name;
            EXPECT_TRUE(runaway_error_fits(name, errors[0])) << errors[0];
        }
        EXPECT_EQ(calculator.evaluate(test::named_loadout("still here"), entities).top_defense_types,
                  "still here");
        pid = calculator.helper_pid();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(platform::process_alive(pid));
    }
    // Destruction reaped the helper: its id no longer names a process.
    EXPECT_FALSE(platform::process_alive(pid));
}

TEST_F(LoadoutEngineSafety, RunawayScriptsThroughTheTool) {
    test::TempDir dir("loadout-tool");
    std::vector<std::string> argv = {test::env_path("VARDANT_LOADOUT_TOOL").string(),
                                     "eval",
                                     "--js-host",
                                     test::env_path("VARDANT_JS_HOST").string(),
                                     "--scripts",
                                     loadout_scripts("edge").string(),
                                     "--entities",
                                     test::fixture_path("loadout/service/pub").string()};
    std::vector<std::string> names(std::begin(RUNAWAYS), std::end(RUNAWAYS));
    names.push_back("after");
    for (const auto& name : names) {
        const auto file = dir / (name + ".json");
        test::write_file(file, write_json(test::named_loadout(name)));
        argv.insert(argv.end(), {"--loadout", file.string()});
    }
    const auto result = platform::run_process(argv, 120s);
    ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
    std::vector<Json> lines;
    for (std::string_view rest = result.stdout_text; !rest.empty();) {
        const auto end = rest.find('\n');
        const auto line = rest.substr(0, end);
        if (line.starts_with("{")) lines.push_back(Json::parse(line));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    ASSERT_EQ(lines.size(), 5u) << result.stdout_text;
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[i], loadout_stats_to_json(LoadoutStats{}));
    EXPECT_EQ(lines[4]["top_defense_types"], "after");
}

TEST_F(LoadoutEngineSafety, HelperKilledBetweenCallsIsReplaced) {
    ScriptEngine engine(engine_options());
    engine.load("a.js", "var kept = 41; function next() { return kept + 1; }");
    const long long first = engine.helper_pid();
    platform::kill_process(first);
    // The kill may land before or during the next request; either way the one
    // after that runs on a fresh helper with the script replayed.
    const auto during = engine.call("next", std::vector<Json>{});
    if (!during.value) {
        EXPECT_TRUE(during.error.starts_with("script engine ended unexpectedly (")) << during.error;
    }
    EXPECT_EQ(engine.call("next", std::vector<Json>{}).value, Json(42));
    EXPECT_NE(engine.helper_pid(), first);
    EXPECT_FALSE(platform::process_alive(first));
}

TEST_F(LoadoutEngineSafety, MissingHelperIsUnavailable) {
    ScriptEngineOptions options;
    options.host_program = test::TempDir("loadout-no-host").path() / "vardant-js-host";
    try {
        ScriptEngine engine(options);
        FAIL() << "an engine started without its helper";
    } catch (const ScriptEngineUnavailable& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "The embedded JavaScript engine is required for the loadout calculator: vardant-js-host "
                  "could not "
                  "be started (" +
                      options.host_program->string() +
                      " not found). Reinstall Vardant; to build it, "
                      "install libnode-dev (scripts/setup-debian.sh).");
    }
}

TEST_F(LoadoutEngineSafety, MisbehavingHelpersFailTheirRequestOnly) {
    // Only the silent helper is meant to reach the time limit; the others get
    // one no busy machine reaches, so each fails for its own reason.
    const auto engine_with_limit = [](std::chrono::milliseconds call_time) {
        ScriptLimits limits;
        limits.call_time = call_time;
        limits.grace = 200ms;
        ScriptEngineOptions options;
        options.host_program = test::env_path("VARDANT_FAKE_JS_HOST");
        options.limits = limits;
        return std::make_unique<ScriptEngine>(options);
    };
    struct Case {
        const char* request;
        std::chrono::milliseconds call_time;
        const char* error_start;
    };
    const Case cases[] = {
        {"silent", 100ms, "script time-out after 100 ms"},
        {"garbage", 60s, "script engine failed (malformed answer)"},
        {"oversize", 60s, "script engine failed (answer of "},
        {"exit", 60s, "script engine ended unexpectedly (fake host: asked to exit)"},
    };
    for (const auto& c : cases) {
        const auto engine = engine_with_limit(c.call_time);
        const long long pid = engine->helper_pid();
        const auto failed = engine->eval(c.request);
        EXPECT_FALSE(failed.value) << c.request;
        EXPECT_TRUE(failed.error.starts_with(c.error_start)) << c.request << ": " << failed.error;
        EXPECT_FALSE(platform::process_alive(pid)) << c.request;
        EXPECT_EQ(engine->eval("fine").value, Json("fine")) << c.request;
    }
}

TEST_F(LoadoutEngineSafety, TopLevelLoopFailsTheLoad) {
    ScriptLimits limits;
    limits.load_time = 300ms;
    try {
        LoadoutCalculator calculator(loadout_scripts("toplevel_loop"), engine_options(limits));
        FAIL() << "a script that never ends loaded";
    } catch (const ScriptLoadError& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "Error loading loadoutCalculations.js: script time-out after 300 ms");
    }
}

TEST_F(LoadoutEngineSafety, ArrayBuffersAreCapped) {
    ScriptLimits limits;
    limits.array_buffer_bytes = 1 << 20;
    ScriptEngine engine(engine_options(limits));
    EXPECT_EQ(engine.eval("new ArrayBuffer(512 * 1024).byteLength").value, Json("524288"));
    const auto refused = engine.eval("new ArrayBuffer(2 * 1024 * 1024)");
    EXPECT_TRUE(refused.error.starts_with("RangeError")) << refused.error;
    EXPECT_EQ(engine.eval("1 + 1").value, Json("2"));
}

// What a script can take besides V8's heap and its own time: an answer too
// large to hand over, memory outside the heap (the parser's, for a huge
// source), and a clean-up task left to run after its request. Each fails on
// its own words or is stopped by the time limit, and the engine goes on.
TEST_F(LoadoutEngineSafety, HostileScriptsEndInTheirOwnWords) {
    ScriptLimits limits;
    limits.call_time = 60s;
    limits.data_bytes = std::size_t{512} << 20;
    struct Case {
        const char* name;
        const char* expression;
        const char* error;
    };
    const Case cases[] = {
        {"40 MB answer", "'x'.repeat(40 * 1024 * 1024)", "script answer too large"},
        {"answer at the limit", "'x'.repeat(8 * 1024 * 1024)", ""},
        {"huge Function source", "new Function('return ' + '1+'.repeat(30 * 1000 * 1000) + '1')",
         "script ran out of memory"},
    };
    ScriptEngine engine(engine_options(limits));
    for (const Case& c : cases) {
        const auto result = engine.eval(c.expression);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(engine.eval("6 * 7").value, Json("42")) << "after " << c.name;
    }
}

TEST_F(LoadoutEngineSafety, ACleanUpTaskThatLoopsIsStoppedByTheTimeLimit) {
    ScriptLimits limits;
    limits.call_time = 2s;
    ScriptEngine engine(engine_options(limits));
    const long long pid = engine.helper_pid();
    engine.eval(
        "globalThis.registry = new FinalizationRegistry(() => { globalThis.cleaned = true; for (;;) {} });"
        "(() => { registry.register({}, 0); })(); 1");
    // The registered object is garbage at once. Arrays that live long enough
    // to reach the old generation and then die make the full collections
    // that queue the registry's clean-up; when it runs after one of these
    // requests is the collector's affair, so ask until it has. The request
    // after which it runs may end on the time limit itself; the next one
    // reads the mark it left.
    std::string cleaned;
    for (int request = 0; request < 50 && cleaned != "true"; ++request) {
        const auto answer = engine.eval(
            "(() => { const keep = []; for (let i = 0; i < 20000; ++i) {"
            " keep.push(new Array(1000).fill(i)); if (keep.length > 500) keep.shift(); } })();"
            "String(globalThis.cleaned)");
        if (answer.value) cleaned = answer.value->get<std::string>();
    }
    EXPECT_EQ(cleaned, "true");
    EXPECT_EQ(engine.eval("6 * 7").value, Json("42"));
    EXPECT_EQ(engine.helper_pid(), pid) << "the helper was replaced instead of the task being stopped";
}

}  // namespace
}  // namespace vardant::loadout
