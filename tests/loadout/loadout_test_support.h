#pragma once
// What the loadout tests share: the helper program from CTest's environment,
// the fixture scripts, entity lists and loadouts, and a field-by-field check
// of statistics against an expected file.
#include <filesystem>
#include <string>

#include "client/core/json.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/script_engine.h"

namespace vardant::test {

// Default limits unless given; the helper is $VARDANT_JS_HOST.
loadout::ScriptEngineOptions engine_options(loadout::ScriptLimits limits = {});
std::filesystem::path loadout_scripts(const std::string& name);
loadout::LoadoutEntities fixture_entities();
Json fixture_loadout(const std::string& name);
Json expected_stats(const std::string& name);
// A record named `name` (the edge scripts answer by name).
Json named_loadout(const std::string& name);

// Empty when every field of `stats` equals the expected file's, else the
// differing fields.
std::string stats_difference(const loadout::LoadoutStats& stats, const Json& expected);
// The same for statistics in their JSON form (numbers compared as reals).
std::string json_difference(const Json& actual, const Json& expected);

}  // namespace vardant::test
