#pragma once
// The Weapon tab of the loadout editor: the weapon and its attachments, the
// ammunition's markup and the weapon's enhancers. The weapon's class decides
// the rows: an absorber, scope and sight for a ranged weapon, a matrix for a
// melee one, an implant for mindforce; the scope's sight needs a scope.
// GUI thread only.
#include <memory>

#include "client/loadout/loadout_calculator.h"
#include "client/ui/pages/loadout/gear_tab.h"

namespace vardant::ui {

class LoadoutWeaponTab : public LoadoutGearTab {
    Q_OBJECT
public:
    explicit LoadoutWeaponTab(std::chrono::milliseconds suggestion_hide, QWidget* parent = nullptr);

    // The reference lists: the fields' names, and the weapons' classes.
    void populate(std::shared_ptr<const loadout::LoadoutEntities> entities);
    void show_names(const Json& record) override;
    // The record's Gear.Weapon.
    Json gear_json() const;
    // The rows the chosen weapon's class uses, and their markup boxes.
    void update_weapon_fields();
    // The scope's sight can be chosen only with a scope chosen.
    void update_scope_sight();

signals:
    // The weapon's name was edited (after the tab's own rules).
    void weapon_changed();

protected:
    void on_name_edited(const QString& key, const QString& text) override;

private:
    std::shared_ptr<const loadout::LoadoutEntities> entities_;
};

}  // namespace vardant::ui
