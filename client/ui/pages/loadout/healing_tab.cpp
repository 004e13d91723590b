/*
 * Fills the healing section of the loadout editor: one tool row and three enhancer counts, put
 * together by the constructor from the shared gear-tab parts. The key of that row ties the rest
 * together, as populate, show_names and gear_json each look the field up by it.
 */
#include "client/ui/pages/loadout/healing_tab.h"

#include <QVBoxLayout>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/tab_parts.h"

namespace vardant::ui {

LoadoutHealingTab::LoadoutHealingTab(std::chrono::milliseconds suggestion_hide, QWidget* parent)
    : LoadoutGearTab(QStringLiteral("Healing"), suggestion_hide, parent) {
    add_gear_row(QStringLiteral("Healing Tool"), QStringLiteral("Select healing tool..."),
                 QStringLiteral("HealingTool"));
    add_enhancers({"Heal", "Economy", "SkillMod"});
    tab_layout()->addStretch(1);
}

void LoadoutHealingTab::populate(const loadout::LoadoutEntities& entities) {
    field(QStringLiteral("HealingTool"))->set_items(entity_names(entity_list(entities, "medical_tools")));
}

void LoadoutHealingTab::show_names(const Json& record) {
    show_name(record, "HealingTool", {"Gear", "Healing", "Name"});
}

Json LoadoutHealingTab::gear_json() const {
    return Json{{"Name", name_json(field(QStringLiteral("HealingTool")))}, {"Enhancers", enhancers_json()}};
}

}  // namespace vardant::ui
