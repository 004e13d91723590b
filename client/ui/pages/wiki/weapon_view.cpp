/*
 * Builds a weapon's page from its record: derived figures such as DPS and reload come from the
 * data helpers, plain properties straight from the JSON. build() runs once in the constructor,
 * collects cards and the optional tier article in a layout and hands it over at the end. One row
 * stays live afterwards: the reload row, whose pointer is kept so that toggle_reload() can rewrite
 * its label and value on a click.
 */
#include "client/ui/pages/wiki/weapon_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

using data::deep_get;

WeaponDetailView::WeaponDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    build();
}

void WeaponDetailView::build() {
    const Json& item = this->item();
    // Class and type serve twice: as shown text and as the conditions that switch the attachment,
    // radius and mindforce parts on further down.
    const QString weapon_class = text_or_dash(prop(item, "Class"));
    const QString category = text_or_dash(prop(item, "Category"));
    const QString type = text_or_dash(prop(item, "Type"));
    const Json& efficiency = economy_value(item, "Efficiency");

    ItemViewLayout layout;
    layout.image_kind = "weapon";
    layout.badge = weapon_class;
    layout.subtitles = {category, QStringLiteral("·"), type};
    layout.tier1 = {{QStringLiteral("Efficiency"), fv_unit(efficiency, 1, "%")},
                    {QStringLiteral("DPS"), qs(data::fv(data::weapon_dps(item), 2))},
                    {QStringLiteral("DPP"), qs(data::fv(data::weapon_dpp(item), 2))}};

    auto* performance = new InfoboxSection(QStringLiteral("Performance"), false, infobox());
    add_row(performance, QStringLiteral("Eff. Dmg"), qs(data::fv(data::weapon_effective_damage(item), 2)));
    add_row(performance, QStringLiteral("Range"), int_or_dash(prop(item, "Range"), "m"));
    StatRowOptions toggle;
    // Makes the row answer clicks, which the connection below relies on; the other rows of this
    // card are plain.
    toggle.toggleable = true;
    // The pointer is kept because toggle_reload() changes this very row in place instead of
    // building the card again.
    reload_row_ =
        add_row(performance, QStringLiteral("Reload"), fv_or_dash(data::weapon_reload(item), 2, "s"), toggle);
    connect(reload_row_, &StatRow::clicked, this, &WeaponDetailView::toggle_reload);
    add_row(performance, QStringLiteral("Cost/Use"), fv_or_dash(data::weapon_cost_per_use(item), 4, " PEC"));
    layout.sections.push_back(performance);

    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_row(economy, QStringLiteral("Eff."), fv_or_dash(efficiency, 1, "%"));
    add_tt_and_decay_rows(economy, item);
    const Json& ammo = deep_get(item, "Ammo", "Name");
    if (!ammo.is_null()) add_row(economy, QStringLiteral("Ammo"), qs(data::plain_text(ammo)));
    const Json& burn = economy_value(item, "AmmoBurn");
    // A burn of 0 is treated like a missing one: the row appears only for a value above zero.
    if (above_zero(burn)) add_row(economy, QStringLiteral("Burn"), qs(data::fmt_int(burn)));
    add_row(economy, QStringLiteral("Uses"), qs(data::fmt_int(data::weapon_total_uses(item))));
    layout.sections.push_back(economy);

    auto* properties = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    add_row(properties, QStringLiteral("Class"), weapon_class);
    add_row(properties, QStringLiteral("Category"), category);
    add_row(properties, QStringLiteral("Type"), type);
    const Json& attachment = deep_get(item, "AttachmentType", "Name");
    // Both conditions must hold: a weapon of another class gets no attachment row, even if its
    // record names an attachment type.
    if (weapon_class == QStringLiteral("Attached") && !attachment.is_null()) {
        add_row(properties, QStringLiteral("Attach."), qs(data::plain_text(attachment)));
    }
    add_row(properties, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    const Json& radius = prop(item, "ImpactRadius");
    // The radius is tied to the type "Explosive"; for other types a recorded ImpactRadius is not
    // shown here.
    if (type == QStringLiteral("Explosive") && !radius.is_null()) {
        add_row(properties, QStringLiteral("Radius"), int_unit(radius, "m"));
    }
    layout.sections.push_back(properties);

    auto* skilling = new InfoboxSection(QStringLiteral("Skilling"), false, infobox());
    // This one flag drives three things: the text of the SiB row, its highlight, and whether the
    // learning ranges below appear.
    const Json& sib = deep_get(item, "Properties", "Skill", "IsSiB");
    StatRowOptions highlight;
    highlight.highlight = truthy(sib);
    add_row(skilling, QStringLiteral("SiB"), qs(data::fmt_bool(sib)), highlight);
    // Adds up to two rows for one skill, and they are independent: a missing profession name does
    // not suppress the range. The range needs a truthy SiB flag and at least one end of the
    // interval. With SiB set, a start of 10 and an end of 20 read "10 - 20"; without SiB the same
    // numbers are left out.
    const auto add_profession = [&](const char* profession_key, const char* skill_key,
                                    const QString& prof_label, const QString& range_label) {
        const Json& profession = deep_get(item, profession_key, "Name");
        if (!profession.is_null()) add_row(skilling, prof_label, qs(data::plain_text(profession)));
        const Json& start = deep_get(item, "Properties", "Skill", skill_key, "LearningIntervalStart");
        const Json& end = deep_get(item, "Properties", "Skill", skill_key, "LearningIntervalEnd");
        if (!truthy(sib) || (start.is_null() && end.is_null())) return;
        StatRowOptions indent;
        indent.indent = true;
        add_row(skilling, range_label, qs(data::fmt_int(start) + " - " + data::fmt_int(end)), indent);
    };
    add_profession("ProfessionHit", "Hit", QStringLiteral("Hit Prof."), QStringLiteral("Hit Range"));
    add_profession("ProfessionDmg", "Dmg", QStringLiteral("Dmg Prof."), QStringLiteral("Dmg Range"));
    layout.sections.push_back(skilling);

    const Json& mindforce = prop(item, "Mindforce");
    // The card depends on the class as well as on the data, so a Mindforce object on another class
    // of weapon is passed over.
    if (weapon_class == QStringLiteral("Mindforce") && mindforce.is_object() && !mindforce.empty()) {
        layout.sections.push_back(make_mindforce_card(item, false, infobox()));
    }
    layout.sections.push_back(make_damage_card(item, infobox()));
    // The helper may answer null, and a null section must not reach the layout; the tier section
    // below is tested the same way.
    if (auto* effects = make_effects_block(item, infobox())) layout.sections.push_back(effects);

    if (auto* tiers = make_tiers_section(item, "Weapon", args(), this)) layout.articles.push_back(tiers);
    layout.exchange_type = "Weapon";
    layout.fetch_thread = "weapon-data-fetch";
    build_item_layout(std::move(layout));
}

void WeaponDetailView::toggle_reload() {
    // The flag flips first and the branches then show the new state. It starts out false, matching
    // the "Reload" text from build(), so the first click shows "Uses/min" and the second goes
    // back.
    showing_uses_ = !showing_uses_;
    if (showing_uses_) {
        reload_row_->set_label(QStringLiteral("Uses/min"));
        reload_row_->set_value(qs(data::fmt_int(prop(item(), "UsesPerMinute"))));
    } else {
        reload_row_->set_label(QStringLiteral("Reload"));
        // Must format exactly as build() does, with 2 decimals and "s", or the row would read
        // differently after two clicks.
        reload_row_->set_value(fv_or_dash(data::weapon_reload(item()), 2, "s"));
    }
}

}  // namespace vardant::ui
