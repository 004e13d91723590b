/*
 * Supplies loadout evaluations that run the calculator scripts against reference data. The factory
 * only captures what it needs; the work happens when the returned function is called, which makes
 * a calculator, collects the entity lists and hands both to a CalculatorEvaluation. That object
 * then answers any number of evaluations from the lists it was given, without fetching them again.
 */
#include "client/hunt/hunt_calculator.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/loadout/loadout_calculator.h"

namespace vardant::hunt {
namespace {

// The calculator's entity keys and the data client getters that fill them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> ENTITY_LISTS{{
    {"weapons", "get_weapons"},
    {"amplifiers", "get_amplifiers"},
    {"scopes_sights", "get_scopes_and_sights"},
    {"absorbers", "get_absorbers"},
    {"implants", "get_implants"},
    {"armors", "get_armors"},
    {"armor_platings", "get_armor_platings"},
    {"armor_sets", "get_armor_sets"},
    {"clothing", "get_clothing"},
    {"pets", "get_pets"},
    {"stimulants", "get_stimulants"},
    {"medical_tools", "get_medical_tools"},
    {"effects", "get_effects"},
}};

// Owns its calculator and its entity lists, so it depends on neither the factory nor the data
// client once it is built.
class CalculatorEvaluation : public LoadoutEvaluation {
public:
    CalculatorEvaluation(std::unique_ptr<loadout::LoadoutCalculator> calculator,
                         loadout::LoadoutEntities entities)
        : calculator_(std::move(calculator)), entities_(std::move(entities)) {}

    // An evaluation the scripts failed gives no figures: zeros would read as
    // a weapon that costs nothing.
    LoadoutFigures evaluate(const Json& loadout) override {
        loadout::LoadoutEvaluation evaluation = calculator_->evaluate_reporting(loadout, entities_);
        // The failure text becomes the exception's message, so the caller can tell a broken script
        // from a real result.
        if (!evaluation.failure.empty()) throw std::runtime_error(evaluation.failure);
        return figures_of(evaluation.stats);
    }

private:
    std::unique_ptr<loadout::LoadoutCalculator> calculator_;
    loadout::LoadoutEntities entities_;
};

}  // namespace

LoadoutEvaluationFactory loadout_calculator_factory(const AppConfig& config,
                                                    std::shared_ptr<api::DataClient> data_client,
                                                    loadout::ScriptEngineOptions engine_options) {
    // The configuration is held by reference and must outlive the returned function; the data
    // client is kept alive by the shared pointer. The script path is read on each call, so a
    // changed setting takes effect with the next evaluation object.
    return [&config, data_client = std::move(data_client),
            engine_options = std::move(engine_options)]() -> std::unique_ptr<LoadoutEvaluation> {
        if (!data_client) throw std::runtime_error("no data client for the loadout reference data");
        const std::string setting = config.js_utils_path();
        std::optional<std::filesystem::path> folder;
        // An empty setting leaves the folder unset, which is different from passing an empty path.
        if (!setting.empty()) folder = std::filesystem::path(setting);
        auto calculator = loadout::make_loadout_calculator(folder, engine_options);
        loadout::LoadoutEntities entities;
        for (const auto& [key, getter] : ENTITY_LISTS) {
            // A list that comes back null is left out of the entities; the evaluation is still
            // built with the others.
            if (auto list = data_client->get_by_name(getter))
                entities.emplace(std::string(key), std::move(list));
        }
        return std::make_unique<CalculatorEvaluation>(std::move(calculator), std::move(entities));
    };
}

}  // namespace vardant::hunt
