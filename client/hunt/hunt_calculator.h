#pragma once
// The hunt's loadout evaluations on the real loadout calculator: the scripts
// of the `js_utils_path` setting (or the default script folder) and the
// thirteen reference-data lists of the data client.
#include <memory>

#include "client/hunt/session_loadouts.h"
#include "client/loadout/script_engine.h"

namespace vardant {
class AppConfig;
}
namespace vardant::api {
class DataClient;
}

namespace vardant::hunt {

// Each call makes a calculator and fetches the lists, so it belongs on the
// warm-up thread. It throws when the script engine cannot start, when no
// loadout script was found (such a calculator would answer zero figures that
// look like a weapon costing nothing) and when there is no data client.
LoadoutEvaluationFactory loadout_calculator_factory(const AppConfig& config,
                                                    std::shared_ptr<api::DataClient> data_client,
                                                    loadout::ScriptEngineOptions engine_options = {});

}  // namespace vardant::hunt
