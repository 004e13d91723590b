/*
 * Supplies the loadout tests with inputs and turns a comparison of statistics into readable text.
 * The fixture readers differ only in their folder and parse the file again on every call, so a
 * test may alter the value it gets. stats_difference converts calculated statistics to JSON and
 * leaves the field check to json_difference.
 */
#include "tests/loadout/loadout_test_support.h"

#include <nlohmann/json.hpp>

#include "client/loadout/loadout_entity_files.h"
#include "client/loadout/loadout_record.h"
#include "client/loadout/loadout_stats.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

loadout::ScriptEngineOptions engine_options(loadout::ScriptLimits limits) {
    loadout::ScriptEngineOptions options;
    options.host_program = env_path("VARDANT_JS_HOST");
    options.limits = limits;
    return options;
}

std::filesystem::path loadout_scripts(const std::string& name) {
    return fixture_path("loadout/scripts/" + name);
}

loadout::LoadoutEntities fixture_entities() {
    return loadout::read_entity_folder(fixture_path("loadout/service/pub"));
}

Json fixture_loadout(const std::string& name) {
    return Json::parse(read_file(fixture_path("loadout/loadouts/" + name + ".json")));
}

Json expected_stats(const std::string& name) {
    return Json::parse(read_file(fixture_path("loadout/expected/" + name + ".json")));
}

Json named_loadout(const std::string& name) {
    Json record = loadout::create_empty_loadout();
    record["Name"] = name;
    return record;
}

std::string stats_difference(const loadout::LoadoutStats& stats, const Json& expected) {
    return json_difference(loadout::loadout_stats_to_json(stats), expected);
}

// Returns one line of text per differing field, so a failed check shows all the differences at
// once.
std::string json_difference(const Json& actual, const Json& expected) {
    std::string difference;
    for (const auto& [key, want] : expected.items()) {
        const auto found = actual.find(key);
        // The end check comes first because a missing key has no value to read. Numbers get no
        // tolerance: 0.1 + 0.2 against 0.3 is reported.
        const bool equal = found != actual.end() && (want.is_number() && found->is_number()
                                                         ? want.get<double>() == found->get<double>()
                                                         : want == *found);
        if (!equal)
            difference += key + ": " + (found == actual.end() ? "missing" : found->dump()) +
                          " != " + want.dump() + "\n";
    }
    // The first pass walks only the expected keys, so a surplus field shows up only here.
    for (const auto& [key, value] : actual.items()) {
        if (!expected.contains(key)) difference += key + ": not expected\n";
    }
    return difference;
}

}  // namespace vardant::test
