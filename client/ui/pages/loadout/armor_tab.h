#pragma once
// The Armor tab of the loadout editor: the armor set, its plating and the
// armor's enhancers. GUI thread only.
#include "client/loadout/loadout_calculator.h"
#include "client/ui/pages/loadout/gear_tab.h"

namespace vardant::ui {

class LoadoutArmorTab : public LoadoutGearTab {
    Q_OBJECT
public:
    explicit LoadoutArmorTab(std::chrono::milliseconds suggestion_hide, QWidget* parent = nullptr);

    void populate(const loadout::LoadoutEntities& entities);
    void show_names(const Json& record) override;
    // The record's Gear.Armor.
    Json gear_json() const;
};

}  // namespace vardant::ui
