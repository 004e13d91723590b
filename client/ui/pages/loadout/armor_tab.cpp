/*
 * Fills the armor section of the loadout editor from the shared gear-tab parts. The constructor
 * lays out the rows under their keys; populate, show_names and gear_json then find the fields by
 * those same keys, so a row has to be added there before anything else can use it.
 */
#include "client/ui/pages/loadout/armor_tab.h"

#include <QVBoxLayout>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/tab_parts.h"

namespace vardant::ui {

LoadoutArmorTab::LoadoutArmorTab(std::chrono::milliseconds suggestion_hide, QWidget* parent)
    : LoadoutGearTab(QStringLiteral("Armor"), suggestion_hide, parent) {
    add_gear_row(QStringLiteral("Armor Set"), QStringLiteral("Select armor set..."),
                 QStringLiteral("ArmorSet"));
    add_gear_row(QStringLiteral("Plating"), QStringLiteral("Select plating..."), QStringLiteral("PlateSet"));
    add_enhancers({"Defense", "Durability"});
    tab_layout()->addStretch(1);
}

void LoadoutArmorTab::populate(const loadout::LoadoutEntities& entities) {
    field(QStringLiteral("ArmorSet"))->set_items(entity_names(entity_list(entities, "armor_sets")));
    field(QStringLiteral("PlateSet"))->set_items(entity_names(entity_list(entities, "armor_platings")));
}

void LoadoutArmorTab::show_names(const Json& record) {
    show_name(record, "ArmorSet", {"Gear", "Armor", "SetName"});
    show_name(record, "PlateSet", {"Gear", "Armor", "PlateName"});
}

// The tab has no widget for ManageIndividual, so it goes out as false whatever the loaded record
// held.
Json LoadoutArmorTab::gear_json() const {
    return Json{{"SetName", name_json(field(QStringLiteral("ArmorSet")))},
                {"PlateName", name_json(field(QStringLiteral("PlateSet")))},
                {"ManageIndividual", false},
                {"Enhancers", enhancers_json()}};
}

}  // namespace vardant::ui
