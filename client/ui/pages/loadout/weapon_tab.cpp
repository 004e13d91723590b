/*
 * Builds the weapon page of the loadout editor and translates between its fields and the record's
 * weapon object. The constructor lays out the rows, populate supplies the names to choose from,
 * show_names fills the fields from a record and gear_json reads them back. Which rows show depends
 * on the weapon's class, looked up in the reference lists kept in entities_, so
 * update_weapon_fields finds a class only after populate. Edits arrive in on_name_edited, which
 * announces a new weapon but leaves the rows to a later update_weapon_fields.
 */
#include "client/ui/pages/loadout/weapon_tab.h"

#include <QVBoxLayout>

#include <utility>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/tab_parts.h"

namespace vardant::ui {
namespace {

const QStringList WEAPON_ENHANCERS{"Damage", "Accuracy", "Range", "Economy", "SkillMod"};
// These keys name both rows and fields, so each must match a key given to add_gear_row in the
// constructor; update_weapon_fields looks them up both ways.
const QStringList RANGED_ROWS{"Absorber", "Scope", "ScopeSight", "Sight"};

}  // namespace

LoadoutWeaponTab::LoadoutWeaponTab(std::chrono::milliseconds suggestion_hide, QWidget* parent)
    : LoadoutGearTab(QStringLiteral("Weapon"), suggestion_hide, parent) {
    add_gear_row(QStringLiteral("Weapon"), QStringLiteral("Select weapon..."), QStringLiteral("Weapon"));
    // The ammunition row: a markup only.
    add_markup_row(QStringLiteral("Ammo MU%:"), QStringLiteral("Ammo"));
    add_gear_row(QStringLiteral("Amplifier"), QStringLiteral("Select amplifier..."),
                 QStringLiteral("Amplifier"));
    add_gear_row(QStringLiteral("Absorber"), QStringLiteral("Select absorber..."),
                 QStringLiteral("Absorber"));
    add_gear_row(QStringLiteral("Scope"), QStringLiteral("Select scope..."), QStringLiteral("Scope"));
    add_gear_row(QStringLiteral("Scope Sight"), QStringLiteral("Select sight for scope..."),
                 QStringLiteral("ScopeSight"), true);
    add_gear_row(QStringLiteral("Sight"), QStringLiteral("Select sight..."), QStringLiteral("Sight"));
    add_gear_row(QStringLiteral("Matrix"), QStringLiteral("Select matrix (melee)..."),
                 QStringLiteral("Matrix"));
    add_gear_row(QStringLiteral("Implant"), QStringLiteral("Select implant (MF)..."),
                 QStringLiteral("Implant"));
    add_enhancers(WEAPON_ENHANCERS);
    tab_layout()->addStretch(1);
    // No scope is chosen yet, so its sight starts locked; update_scope_sight or an edit of the
    // scope unlocks it.
    field(QStringLiteral("ScopeSight"))->setEnabled(false);
    // With no weapon and no reference lists the class is empty, which hides the ammunition row and
    // the class-dependent rows from the start.
    update_weapon_fields();
}

// `entities` must not be null, since the lists are read through it at once. The shared pointer is
// kept because update_weapon_fields searches the weapons again later.
void LoadoutWeaponTab::populate(std::shared_ptr<const loadout::LoadoutEntities> entities) {
    entities_ = std::move(entities);
    const auto list = [this](const char* name) { return entity_list(*entities_, name); };
    // Matrices share the "amplifiers" list with the real amplifiers. With `equal` true only
    // entities of that type pass, with false only the others, so the two calls below split the
    // list with no entity in both.
    const auto type_is = [](const char* type, bool equal) {
        return [type, equal](const Json& e) {
            return (qs(string_at(e, {"Properties", "Type"})) == QLatin1String(type)) == equal;
        };
    };
    field(QStringLiteral("Weapon"))->set_items(entity_names(list("weapons")));
    field(QStringLiteral("Amplifier"))->set_items(names_where(list("amplifiers"), type_is("Matrix", false)));
    field(QStringLiteral("Matrix"))->set_items(names_where(list("amplifiers"), type_is("Matrix", true)));
    field(QStringLiteral("Scope"))->set_items(names_where(list("scopes_sights"), type_is("Scope", true)));
    const QStringList sights = names_where(list("scopes_sights"), type_is("Sight", true));
    field(QStringLiteral("ScopeSight"))->set_items(sights);
    field(QStringLiteral("Sight"))->set_items(sights);
    field(QStringLiteral("Absorber"))->set_items(entity_names(list("absorbers")));
    field(QStringLiteral("Implant"))->set_items(entity_names(list("implants")));
}

// The paths start at the whole record, whereas gear_json returns only the part below Gear.Weapon.
// A scope's sight lies inside Scope, separate from the weapon's own Sight; both functions must
// keep the same nesting.
void LoadoutWeaponTab::show_names(const Json& record) {
    show_name(record, "Weapon", {"Gear", "Weapon", "Name"});
    show_name(record, "Amplifier", {"Gear", "Weapon", "Amplifier", "Name"});
    show_name(record, "Absorber", {"Gear", "Weapon", "Absorber", "Name"});
    show_name(record, "Scope", {"Gear", "Weapon", "Scope", "Name"});
    show_name(record, "ScopeSight", {"Gear", "Weapon", "Scope", "Sight", "Name"});
    show_name(record, "Sight", {"Gear", "Weapon", "Sight", "Name"});
    show_name(record, "Matrix", {"Gear", "Weapon", "Matrix", "Name"});
    show_name(record, "Implant", {"Gear", "Weapon", "Implant", "Name"});
}

Json LoadoutWeaponTab::gear_json() const {
    const auto f = [this](const char* k) { return name_json(field(QString::fromLatin1(k))); };
    Json weapon = Json::object();
    weapon["Name"] = f("Weapon");
    weapon["Amplifier"] = Json{{"Name", f("Amplifier")}};
    weapon["Absorber"] = Json{{"Name", f("Absorber")}};
    // The scope is read once because it also decides its sight: without a scope the sight is
    // written as null, whatever its field holds.
    const Json scope = f("Scope");
    weapon["Scope"] =
        Json{{"Name", scope}, {"Sight", Json{{"Name", scope.is_null() ? Json(nullptr) : f("ScopeSight")}}}};
    weapon["Sight"] = Json{{"Name", f("Sight")}};
    weapon["Matrix"] = Json{{"Name", f("Matrix")}};
    weapon["Implant"] = Json{{"Name", f("Implant")}};
    weapon["Enhancers"] = enhancers_json();
    return weapon;
}

// The class comes from the first weapon whose name equals the chosen one. With no match it stays
// empty and the rows for ranged, melee and mindforce weapons are all hidden.
void LoadoutWeaponTab::update_weapon_fields() {
    QString weapon_class;
    const QString weapon = field(QStringLiteral("Weapon"))->current_value();
    if (entities_ && entities_->contains("weapons")) {
        for (const Json& entity : *entities_->at("weapons")) {
            if (qs(string_at(entity, {"Name"})) == weapon) {
                weapon_class = qs(string_at(entity, {"Properties", "Class"}));
                break;
            }
        }
    }
    row(QStringLiteral("Ammo"))->setVisible(!weapon.isEmpty());
    for (const QString& key : RANGED_ROWS) row(key)->setVisible(weapon_class == QLatin1String("Ranged"));
    row(QStringLiteral("Matrix"))->setVisible(weapon_class == QLatin1String("Melee"));
    row(QStringLiteral("Implant"))->setVisible(weapon_class == QLatin1String("Mindforce"));
    // The markup boxes are refreshed for hidden rows too, from the text in the field rather than
    // the chosen value.
    for (const QString& key : RANGED_ROWS) update_markup(key, field(key)->text());
    for (const char* key : {"Matrix", "Implant", "Weapon", "Amplifier"})
        update_markup(QString::fromLatin1(key), field(QString::fromLatin1(key))->text());
}

// Goes by the chosen value, while on_name_edited goes by the text being typed.
void LoadoutWeaponTab::update_scope_sight() {
    field(QStringLiteral("ScopeSight"))
        ->setEnabled(!field(QStringLiteral("Scope"))->current_value().isEmpty());
}

void LoadoutWeaponTab::on_name_edited(const QString& key, const QString& text) {
    if (key == QLatin1String("Weapon")) emit weapon_changed();
    if (key == QLatin1String("Scope")) {
        const bool has_scope = !text.trimmed().isEmpty();
        field(QStringLiteral("ScopeSight"))->setEnabled(has_scope);
        // A sight left in the disabled field would show a choice that gear_json does not write.
        if (!has_scope) field(QStringLiteral("ScopeSight"))->clear_selection();
    }
}

}  // namespace vardant::ui
