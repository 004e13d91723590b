#pragma once
// The Healing tab of the loadout editor: the healing tool and its
// enhancers. GUI thread only.
#include "client/loadout/loadout_calculator.h"
#include "client/ui/pages/loadout/gear_tab.h"

namespace vardant::ui {

class LoadoutHealingTab : public LoadoutGearTab {
    Q_OBJECT
public:
    explicit LoadoutHealingTab(std::chrono::milliseconds suggestion_hide, QWidget* parent = nullptr);

    void populate(const loadout::LoadoutEntities& entities);
    void show_names(const Json& record) override;
    // The record's Gear.Healing.
    Json gear_json() const;
};

}  // namespace vardant::ui
