/*
 * Builds spin boxes from two small tables and files each under its JSON key, so the same keys lead
 * from a record to the boxes and back. show_record() fills the boxes, and properties_json() and
 * skill_json() read them out; the boxes are the only store. A value that changes, by hand or
 * through show_record(), is reported as changed().
 */
#include "client/ui/pages/loadout/settings_tab.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "client/ui/pages/loadout/tab_parts.h"

namespace vardant::ui {

LoadoutSettingsTab::LoadoutSettingsTab(QWidget* parent) : QWidget(parent) {
    // The theme's background, as a plain QWidget gets it.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // Each group is made under this tab: moving a filled widget restyles it whole.
    auto* professions = new QGroupBox(QStringLiteral("Profession Levels"), this);
    auto* professions_form = new QFormLayout(professions);
    professions_form->setLabelAlignment(Qt::AlignRight);
    professions_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The second text is both the key in skills_ and the name under "Skill" in the record.
    // skill_json() looks it up with at(), which throws on a missing key, so a key renamed here has
    // to be renamed there too.
    const std::pair<const char*, const char*> skill_rows[] = {
        {"Hit Profession", "Hit"}, {"Dmg Profession", "Dmg"}, {"Heal Profession", "Heal"}};
    for (const auto& [label, key] : skill_rows) {
        auto* box = new QSpinBox;
        box->setRange(0, 50000);
        // Set before the connect below, so the starting value emits no changed(). It matches the
        // level show_record() falls back to.
        box->setValue(200);
        professions_form->addRow(QString::fromLatin1(label) + QLatin1Char(':'), box);
        skills_[QString::fromLatin1(key)] = box;
        connect(box, &QSpinBox::valueChanged, this, &LoadoutSettingsTab::changed);
    }
    layout->addWidget(professions);
    auto* bonuses = new QGroupBox(QStringLiteral("Bonus Stats"), this);
    auto* bonuses_form = new QFormLayout(bonuses);
    bonuses_form->setLabelAlignment(Qt::AlignRight);
    bonuses_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const std::pair<const char*, const char*> bonus_rows[] = {{"% Damage", "BonusDamage"},
                                                              {"% Crit Chance", "BonusCritChance"},
                                                              {"% Crit Damage", "BonusCritDamage"},
                                                              {"% Reload", "BonusReload"}};
    for (const auto& [label, key] : bonus_rows) {
        auto* box = new QDoubleSpinBox;
        // Bonuses may be negative. With two decimals the box rounds what it is given: 1.234 is
        // held, and read back, as 1.23.
        box->setRange(-1000, 1000);
        box->setDecimals(2);
        box->setValue(0);
        bonuses_form->addRow(QString::fromLatin1(label) + QLatin1Char(':'), box);
        bonuses_[QString::fromLatin1(key)] = box;
        connect(box, &QDoubleSpinBox::valueChanged, this, &LoadoutSettingsTab::changed);
    }
    layout->addWidget(bonuses);
    layout->addStretch(1);
}

// Builds a fresh object from these four keys alone, so a bonus row added in the constructor is
// saved only once its key is listed here as well.
Json LoadoutSettingsTab::properties_json() const {
    Json properties = Json::object();
    for (const char* k : {"BonusDamage", "BonusCritChance", "BonusCritDamage", "BonusReload"})
        properties[k] = number_json(bonuses_.at(QString::fromLatin1(k))->value());
    return properties;
}

Json LoadoutSettingsTab::skill_json() const {
    return Json{{"Hit", skills_.at(QStringLiteral("Hit"))->value()},
                {"Dmg", skills_.at(QStringLiteral("Dmg"))->value()},
                {"Heal", skills_.at(QStringLiteral("Heal"))->value()}};
}

// Signals are not blocked here: a box whose value really changes emits changed(), so the caller
// has to tell loading from editing. The boxes also clamp to their range: a level of 60000 shows as
// 50000, and skill_json() then returns 50000.
void LoadoutSettingsTab::show_record(const Json& record) {
    // Walking the map loads a newly added row without a change here. The cast drops a fraction, so
    // 199.9 becomes 199.
    for (const auto& [k, box] : skills_)
        box->setValue(static_cast<int>(number_at(record, {"Skill", to_utf8(k).c_str()}, 200)));
    for (const auto& [k, box] : bonuses_)
        box->setValue(number_at(record, {"Properties", to_utf8(k).c_str()}, 0));
}

}  // namespace vardant::ui
