/*
 * Fills the three slots through which the detail card gets its calculator widgets. The tier and
 * construction slots hold plain builder functions, while the loadout slot holds a lambda that
 * creates a tab and its stats panel as a connected pair.
 */
#include "client/overlay/item_card/detail_calculators.h"

#include <filesystem>
#include <optional>

#include "client/core/config.h"
#include "client/loadout/loadout_calculator.h"
#include "client/overlay/item_card/calc_stats_panel.h"
#include "client/overlay/item_card/calc_tab.h"
#include "client/overlay/item_card/overlay_construction.h"
#include "client/overlay/item_card/overlay_tiers.h"

namespace vardant::overlay::item_card {

DetailCalculators default_detail_calculators() {
    DetailCalculators calculators;
    calculators.tiers = build_overlay_tiers;
    calculators.construction = build_overlay_construction;
    calculators.calculator = [](std::shared_ptr<api::DataClient> data_client, const Json& weapon_reference,
                                AppConfig& config) {
        // The loadout scripts' folder as the settings name it now; empty: the package's own.
        const std::string scripts = config.js_utils_path();
        // The fields are positional and follow the order declared in CalcTabArgs, with the empty
        // braces keeping the default timing.
        CalcTabArgs args{
            std::move(data_client),
            weapon_reference,
            [scripts]() -> std::shared_ptr<loadout::LoadoutEvaluator> {
                // Runs on the tab's loading thread, so it works on a copied string instead of
                // reading the settings there. A changed folder therefore reaches the next tab
                // built, not this one.
                return loadout::make_loadout_calculator(
                    scripts.empty() ? std::nullopt : std::optional<std::filesystem::path>(scripts));
            },
            {}};
        auto* tab = new CalcTab(std::move(args));
        auto* panel = new CalcStatsPanel(config);
        QObject::connect(tab, &CalcTab::stats_updated, panel, &CalcStatsPanel::update_stats);
        return CalculatorWidgets{tab, panel};
    };
    return calculators;
}

}  // namespace vardant::overlay::item_card
