// The bridge and calculator on the fixture scripts: stripping, the host
// function, loading failures, the result mapping, the values crossing into
// the scripts unchanged, and the resident entity set.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/loadout/loadout_bridge.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_entity_files.h"
#include "client/loadout/loadout_record.h"
#include "client/platform/helper_channel.h"
#include "client/platform/process_runner.h"
#include "tests/loadout/loadout_test_support.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace vardant::loadout {
namespace {

using test::engine_options;
using test::loadout_scripts;

// Logging is set up once for the suite, while log_ is made anew with the fixture for each test, so
// lines do not carry over between tests.
class LoadoutBridge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }
    test::LogCapture log_;
};

TEST_F(LoadoutBridge, StripCases) {
    const Json cases = Json::parse(test::read_file(test::fixture_path("loadout/strip_cases.json")));
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases)
        EXPECT_EQ(strip_esm(c["input"].get<std::string>()), c["output"].get<std::string>()) << c["name"];
}

// Puts the same cases to the scripts' hasItemTag and to the C++ has_item_tag, so that the two
// cannot drift apart.
TEST_F(LoadoutBridge, HasItemTagInTheSandboxAndInCpp) {
    LoadoutJSBridge bridge(loadout_scripts("edge"), engine_options());
    struct Case {
        Json name;
        Json tag;
        bool expected;
    };
    // Tags stand in brackets after a space, so "Gun(L)" has none. They are split at commas and not
    // trimmed: "(L, M)" holds "L" and " M", which is why "M" fails there while " L" is found in
    // "(M, L)". A name or tag that is not a string gives false.
    const Case cases[] = {
        {"Gun (L)", "L", true},      {"Gun (L,M)", "M", true}, {"Gun (L, M)", "M", false}, {"", "L", false},
        {"Gun", "L", false},         {"Gun(L)", "L", false},   {"Gun (M, L)", " L", true}, {5, "L", false},
        {"Gun (L)", nullptr, false}, {nullptr, "L", false},
    };
    for (const auto& c : cases) {
        // write_json() turns both values into script literals with their quoting, so 5 and null
        // arrive as a number and a null.
        const auto result = bridge.eval("hasItemTag(" + write_json(c.name) + ", " + write_json(c.tag) + ")");
        EXPECT_EQ(result.value, Json(c.expected ? "true" : "false"))
            << c.name << " " << c.tag << result.error;
        if (c.name.is_string() && c.tag.is_string()) {
            EXPECT_EQ(has_item_tag(c.name.get<std::string>(), c.tag.get<std::string>()), c.expected);
        }
    }
    EXPECT_EQ(bridge.eval("hasItemTag()").value, Json("false"));
    // Bare V8: nothing of a Node environment or a browser.
    EXPECT_EQ(
        bridge
            .eval("[typeof require, typeof process, typeof fetch, typeof setTimeout, typeof WebAssembly]"
                  ".join()")
            .value,
        Json("undefined,undefined,undefined,undefined,undefined"));
}

TEST_F(LoadoutBridge, LoadingFailuresAndMissingFiles) {
    try {
        // An indented export is not stripped, and export outside a module is a syntax error in
        // JavaScript. The failure has to reach both the caller, as an exception, and the log.
        LoadoutJSBridge bridge(loadout_scripts("broken_indented"), engine_options());
        FAIL() << "an indented export loaded";
    } catch (const ScriptLoadError& failure) {
        EXPECT_TRUE(std::string(failure.what()).starts_with("Error loading loadoutEffects.js: SyntaxError"))
            << failure.what();
    }
    EXPECT_TRUE(log_.find_containing("[Vardant.JSBridge] Error loading loadoutEffects.js: SyntaxError"));
    EXPECT_THROW(LoadoutJSBridge(loadout_scripts("broken_syntax"), engine_options()), ScriptLoadError);

    test::TempDir dir("loadout-bad-text");
    test::write_file(dir / "loadoutCalculations.js", "var a = '\xff';");
    EXPECT_THROW(LoadoutJSBridge(dir.path(), engine_options()), ScriptLoadError);
    EXPECT_TRUE(log_.contains("[Vardant.JSBridge] Error loading loadoutCalculations.js: not valid UTF-8"));
    // A byte-order mark is not part of the script.
    test::write_file(dir / "loadoutCalculations.js",
                     "\xEF\xBB\xBF"
                     "function answer() { return 42; }");
    EXPECT_EQ(LoadoutJSBridge(dir.path(), engine_options()).eval("answer()").value, Json("42"));

    log_.clear();
    test::TempDir empty("loadout-empty");
    // Files that are absent are skipped, unlike broken ones, which throw. The trouble shows at the
    // call instead: evaluateLoadout does not exist, so evaluate() logs the error and returns the
    // default stats.
    LoadoutCalculator calculator(empty.path(), engine_options());
    for (const auto file : JS_FILES)
        EXPECT_TRUE(log_.contains("[Vardant.JSBridge] " + (empty.path() / std::string(file)).string() +
                                  " not found, skipping"));
    EXPECT_TRUE(log_.contains("[Vardant.JSBridge] Loaded 0 JS files from " + empty.path().string()));
    EXPECT_EQ(calculator.evaluate(create_empty_loadout(), test::fixture_entities()), LoadoutStats{});
    EXPECT_TRUE(log_.find_containing("[Vardant.JSBridge] Error calling evaluateLoadout: "));
    EXPECT_TRUE(log_.contains("[Vardant.LoadoutCalc] evaluateLoadout returned empty result"));
    EXPECT_EQ(LoadoutStats{}.crit_damage, 1.0);

    log_.clear();
    LoadoutCalculator partial(loadout_scripts("no_effects"), engine_options());
    EXPECT_EQ(log_.lines_starting("[Vardant.JSBridge] ").size(), 2u);  // one warning, then "Loaded 2"
    // The two remaining scripts are enough to evaluate, so a missing effects file is not fatal in
    // itself.
    EXPECT_EQ(partial.evaluate(create_empty_loadout(), {}).total_damage, 7);
}

TEST_F(LoadoutBridge, EdgeResultsMapOntoTheRecord) {
    LoadoutCalculator calculator(loadout_scripts("edge"), engine_options());
    const auto entities = test::fixture_entities();
    struct Case {
        // Also selects the result: the edge scripts choose what to return by the loadout's name.
        std::string name;
        Json expected;  // the fields that differ from the defaults
    };
    // The rows separate bad fields from a bad result. "wrong-kinds" and "nan" leave fields at
    // their defaults but still count as a result. "empty", "not-map", "undefined" and "throws"
    // give none, which is logged and answered with the default record.
    const Case cases[] = {
        {"crit-zero", {{"crit_damage", 1.0}, {"total_damage", 1}}},
        {"interval-number", {{"total_damage", 1}}},
        {"interval-partial", {{"damage_interval_min", 3}}},
        {"effects-null", {{"total_damage", 1}}},
        {"effects-no-all", {{"total_damage", 1}}},
        {"wrong-kinds", Json::object()},
        {"whole-fields", {{"lowest_total_uses", 12}, {"heal_total_uses", -3}}},
        {"nan", Json::object()},
        {"empty", Json::object()},
        {"not-map", Json::object()},
        {"undefined", Json::object()},
        {"throws", Json::object()},
    };
    for (const auto& c : cases) {
        // Cleared for each case, because the checks below also expect lines to be absent and one
        // left from an earlier case would break them.
        log_.clear();
        // Starts from the defaults and overlays the row, so fields that should have stayed
        // untouched are compared too.
        Json expected = loadout_stats_to_json(LoadoutStats{});
        for (const auto& [key, value] : c.expected.items()) expected[key] = value;
        EXPECT_EQ(
            test::stats_difference(calculator.evaluate(test::named_loadout(c.name), entities), expected), "")
            << c.name;
        const bool no_result =
            c.name == "empty" || c.name == "not-map" || c.name == "undefined" || c.name == "throws";
        EXPECT_EQ(log_.contains("[Vardant.LoadoutCalc] evaluateLoadout returned empty result"), no_result)
            << c.name;
        EXPECT_EQ(log_.contains("[Vardant.JSBridge] Error calling evaluateLoadout: Error: boom"),
                  c.name == "throws");
        // Returning undefined is no script error: the empty result is logged, but no failed call.
        if (c.name == "undefined") {
            EXPECT_FALSE(log_.find_containing("Error calling"));
        }
    }
}

TEST_F(LoadoutBridge, NamesCrossIntoTheScriptsAsValues) {
    LoadoutCalculator calculator(loadout_scripts("edge"), engine_options());
    const auto entities = test::fixture_entities();
    const Json names = Json::parse(test::read_file(test::fixture_path("loadout/unicode_names.json")));
    for (const auto& name : names) {
        const std::string text = name.get<std::string>();
        // The edge scripts hand the loadout's name back in top_defense_types, so a name altered on
        // the way in or out would differ here.
        EXPECT_EQ(calculator.evaluate(test::named_loadout(text), entities).top_defense_types, text);
    }
    // The byte \xff is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD, without
    // failing the call. The literals are split because "\xffb" would read the b as another hex
    // digit.
    EXPECT_EQ(calculator
                  .evaluate(test::named_loadout("a\xff"
                                                "b"),
                            entities)
                  .top_defense_types,
              "a\xEF\xBF\xBD"
              "b");
}

TEST_F(LoadoutBridge, ContractScriptsGiveTheWorkedFigures) {
    LoadoutCalculator calculator(loadout_scripts("contract"), engine_options());
    EXPECT_TRUE(
        log_.contains("[Vardant.JSBridge] Loaded 3 JS files from " + loadout_scripts("contract").string()));
    auto entities = test::fixture_entities();
    const Json loadout = test::fixture_loadout("ranged");
    const Json expected = test::expected_stats("ranged");
    EXPECT_EQ(test::stats_difference(calculator.evaluate(loadout, entities), expected), "");

    // Reuses the calculator with a smaller set, so effects left over from the first call would
    // show up as counts above 0.
    entities.erase("effects");
    const auto without_effects = calculator.evaluate(loadout, entities);
    EXPECT_EQ(without_effects.offensive_totals["capsCalls"], 0);
    EXPECT_EQ(without_effects.offensive_totals["capsKeys"], 0);
}

TEST_F(LoadoutBridge, ToolPrintsTheWorkedFigures) {
    const std::string contract = loadout_scripts("contract").string();
    const auto result =
        platform::run_process({test::env_path("VARDANT_LOADOUT_TOOL").string(), "eval", "--js-host",
                               test::env_path("VARDANT_JS_HOST").string(), "--scripts", contract,
                               "--entities", test::fixture_path("loadout/service/pub").string(), "--loadout",
                               test::fixture_path("loadout/loadouts/ranged.json").string()},
                              std::chrono::seconds(60));
    ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
    EXPECT_NE(result.stdout_text.find("[Vardant.JSBridge] Loaded 3 JS files from " + contract + "\n"),
              std::string::npos);
    std::string_view out = result.stdout_text;
    while (out.ends_with('\n')) out.remove_suffix(1);
    // The tool prints log lines before its result, so only the last line is parsed. Trailing
    // newlines are removed first, or that line would be empty. If there is a single line, rfind()
    // gives npos and npos + 1 wraps to 0, which takes the whole text.
    const auto last = Json::parse(out.substr(out.rfind('\n') + 1));
    EXPECT_EQ(test::json_difference(last, test::expected_stats("ranged")), "");
}

TEST_F(LoadoutBridge, DefaultFolderIsInThePackage) {
    // Laid out as the build folder: the program file "vardant" beside the folder.
    test::TempDir package("loadout-package");
    std::ofstream(package.path() / "vardant") << "program";
    const auto utils = package.path() / "vardant-site/src/lib/utils";
    std::filesystem::create_directories(utils);
    for (const auto file : JS_FILES)
        std::filesystem::copy_file(loadout_scripts("contract") / std::string(file),
                                   utils / std::string(file));
    // Makes the temporary folder the package for this scope, so that the default path resolves
    // there.
    ScopedAppPaths paths(AppPaths{package.path(), std::nullopt});
    EXPECT_EQ(DEFAULT_JS_PATH(), utils);
    const auto calculator = make_loadout_calculator(std::nullopt, engine_options());
    EXPECT_TRUE(log_.contains("[Vardant.JSBridge] Loaded 3 JS files from " + utils.string()));
    // One file gone: the program says which is missing where.
    std::filesystem::remove(utils / "loadoutEffects.js");
    // make_loadout_calculator() is stricter than the LoadoutCalculator constructor, which logs an
    // absent file and goes on: here one absent file is an exception that names the folder and the
    // file.
    try {
        make_loadout_calculator(std::nullopt, engine_options());
        FAIL() << "a calculator without its effects script";
    } catch (const ScriptsMissing& missing) {
        EXPECT_EQ(std::string(missing.what()), "Loadout scripts not found in " + utils.string() +
                                                   " (loadoutEffects.js). Name their folder under Settings "
                                                   "\u203a Advanced \u203a JS utils path.");
    }
    // Without the option the helper is looked for in the package too.
    try {
        // The effects script is still gone at this point, yet the exception has to be about the
        // helper and name the path that was tried.
        LoadoutCalculator missing(std::nullopt);
        FAIL() << "a helper was found in an empty package";
    } catch (const ScriptEngineUnavailable& failure) {
        EXPECT_NE(std::string(failure.what()).find((package.path() / "vardant-js-host").string()),
                  std::string::npos);
    }
}

TEST_F(LoadoutBridge, ResidentSetIsFrozenReplacedAndReplayed) {
    LoadoutCalculator calculator(loadout_scripts("edge"), engine_options());
    auto set_a = test::fixture_entities();
    const auto weapons = static_cast<double>(set_a["weapons"]->size());
    // set_b below has one weapon, so set_a needs more than that for the counts to tell the sets
    // apart.
    ASSERT_GT(weapons, 1);
    const auto first = calculator.evaluate(test::named_loadout("mutate"), set_a);
    EXPECT_EQ(first.total_damage, 1);
    EXPECT_EQ(first.range, weapons);
    // The set stays in the helper between calls, so a change made to it by the first call would
    // show in the second.
    EXPECT_EQ(calculator.evaluate(test::named_loadout("mutate"), set_a), first);

    auto set_b = set_a;
    // Gives set_b a new array of its own. Copying the map copied only the pointers, so set_a keeps
    // its weapons.
    set_b["weapons"] = std::make_shared<const Json>(Json::array({Json{{"Name", "Only"}}}));
    // total_damage is here the number of weapons the script saw, which shows the set it worked on.
    EXPECT_EQ(calculator.evaluate(test::named_loadout("x"), set_a).total_damage, weapons);
    EXPECT_EQ(calculator.evaluate(test::named_loadout("x"), set_b).total_damage, 1);

    // Killing the helper loses the set it held. The next call has to start another and send set_b
    // again, although the set has not changed since the last call; a count of 1 shows that it
    // arrived.
    const long long pid = calculator.helper_pid();
    platform::kill_process(pid);
    const auto after = calculator.evaluate(test::named_loadout("y"), set_b);
    EXPECT_EQ(after.total_damage, 1);
    EXPECT_EQ(after.top_defense_types, "y");
    EXPECT_NE(calculator.helper_pid(), pid);
}

TEST_F(LoadoutBridge, ContractScriptsRunAsModulesUnderNode) {
    const char* path = std::getenv("PATH");
    std::filesystem::path node;
    // Looks through PATH for the first folder with a regular file named node. With "/a:/b" it
    // tries /a/node, then "/b" is left; that has no colon, so rest becomes empty and the loop
    // ends. An unset PATH counts as empty, and the test is skipped.
    for (std::string_view rest = path ? path : ""; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / "node";
        if (std::filesystem::is_regular_file(candidate)) {
            node = candidate;
            break;
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    if (node.empty()) GTEST_SKIP() << "node is not on PATH: the unstripped scripts cannot be run";
    // The same scripts, unstripped and run as real modules, must reach the figures expected of the
    // stripped ones, so stripping that changed their meaning would show here.
    const auto result =
        platform::run_process({node.string(), (loadout_scripts("contract") / "run_contract.mjs").string(),
                               test::fixture_path("loadout/service/pub").string(),
                               test::fixture_path("loadout/loadouts/ranged.json").string()},
                              std::chrono::seconds(30));
    ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
    const auto stats = loadout_stats_from_result(Json::parse(result.stdout_text));
    ASSERT_TRUE(stats);
    EXPECT_EQ(test::stats_difference(*stats, test::expected_stats("ranged")), "");
}

}  // namespace
}  // namespace vardant::loadout
