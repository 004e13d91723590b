/*
 * Turns the JSON of one medical item into an ItemViewLayout and passes it whole to
 * build_item_layout(). The page type steers the picture kind, the badge, the chip extras and the
 * exchange type, while the figures come from shared data helpers, several of them written for
 * weapons. Infobox cards are collected in layout.sections and the tier calculator in
 * layout.articles.
 */
#include "client/ui/pages/wiki/medical_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_links.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

std::string MEDICAL_IMAGE_TYPE(std::string_view page_type) {
    return page_type == "medicalchips" ? "medicalchip" : "medicaltool";
}

MedicalDetailView::MedicalDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    build();
}

void MedicalDetailView::build() {
    const Json& item = this->item();
    // The fallback is settled once here so that later choices agree: an empty id gives
    // "medicaltools", hence the "medicaltool" picture, the "Medical Tool" badge and chip false.
    const std::string page_type = args().page_type_id.empty() ? "medicaltools" : args().page_type_id;
    const bool chip = page_type == "medicalchips";

    ItemViewLayout layout;
    layout.image_kind = MEDICAL_IMAGE_TYPE(page_type);
    layout.badge = chip ? QStringLiteral("Medical Chip") : QStringLiteral("Medical Tool");
    layout.tier1 = {{QStringLiteral("HPS"), qs(data::fv(data::medical_hps(item), 1))},
                    {QStringLiteral("HPP"), qs(data::fv(data::medical_hpp(item), 1))}};

    auto* healing = new InfoboxSection(QStringLiteral("Healing"), false, infobox());
    add_row(healing, QStringLiteral("Max Heal"), qs(data::fv(prop(item, "MaxHeal"), 1)));
    add_row(healing, QStringLiteral("Min Heal"), qs(data::fv(prop(item, "MinHeal"), 1)));
    add_row(healing, QStringLiteral("Uses/Min"), qs(data::fmt_int(prop(item, "UsesPerMinute"))));
    add_row(healing, QStringLiteral("Interval"), fv_or_dash(data::weapon_reload(item), 2, "s"));
    layout.sections.push_back(healing);

    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_tt_and_decay_rows(economy, item);
    const Json& burn = economy_value(item, "AmmoBurn");
    // Needs both a chip and a burn above zero, so a tool that carries an AmmoBurn value still gets
    // no row.
    if (chip && above_zero(burn)) add_row(economy, QStringLiteral("Ammo Burn"), qs(data::fmt_int(burn)));
    add_row(economy, QStringLiteral("Cost/Use"), fv_or_dash(data::weapon_cost_per_use(item), 4, " PEC"));
    add_row(economy, QStringLiteral("Uses"), qs(data::fmt_int(data::weapon_total_uses(item))));
    layout.sections.push_back(economy);

    layout.sections.push_back(make_tool_skill_card(item, infobox()));
    if (chip) layout.sections.push_back(make_mindforce_card(item, true, infobox()));
    // A null block means there is nothing to show and must not be pushed; the tiers section below
    // is handled the same way.
    if (auto* effects = make_effects_block(item, infobox())) layout.sections.push_back(effects);
    auto* properties = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    add_row(properties, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    layout.sections.push_back(properties);

    if (auto* tiers = make_tiers_section(item, "MedicalTool", args(), this)) layout.articles.push_back(tiers);
    layout.exchange_type = data::exchange_type_for(page_type, item);
    layout.fetch_thread = "med-data-fetch";
    // The layout is moved away here, so each field has to be set before this call.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
