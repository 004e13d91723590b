/*
 * Turns one weapon amplifier record into the layout of its detail page. The constructor runs
 * build() once, which reads the record, creates the cards under the infobox and collects them in
 * an ItemViewLayout. That layout is handed to build_item_layout() as the last step, so whatever is
 * to appear has to be added before it. The figures for damage, cost and uses are worked out by the
 * data functions, not here.
 */
#include "client/ui/pages/wiki/amplifier_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

AmplifierDetailView::AmplifierDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    // Has to follow the base constructor, which receives the args that item() and args() draw on.
    build();
}

void AmplifierDetailView::build() {
    const Json& item = this->item();
    const QString type = text_or_dash(prop(item, "Type"));
    // Read once and used both in the headline and in the Economy card, so the two show the same
    // figure with one decimal.
    const Json& efficiency = economy_value(item, "Efficiency");

    ItemViewLayout layout;
    layout.image_kind = "weaponamplifier";
    layout.badge = type;
    layout.tier1 = {{QStringLiteral("Efficiency"), fv_unit(efficiency, 1, "%")},
                    {QStringLiteral("DPS"), qs(data::fv(data::weapon_dps(item), 2))},
                    {QStringLiteral("DPP"), qs(data::fv(data::weapon_dpp(item), 2))}};

    auto* performance = new InfoboxSection(QStringLiteral("Performance"), false, infobox());
    add_row(performance, QStringLiteral("Total Damage"), qs(data::fv(data::weapon_total_damage(item), 1)));
    add_row(performance, QStringLiteral("Eff. Damage"), qs(data::fv(data::weapon_effective_damage(item), 2)));
    layout.sections.push_back(performance);

    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_row(economy, QStringLiteral("Eff."), fv_or_dash(efficiency, 1, "%"));
    add_tt_and_decay_rows(economy, item);
    const Json& burn = economy_value(item, "AmmoBurn");
    // The row is left out, rather than shown empty, when the burn is not above zero.
    if (above_zero(burn)) add_row(economy, QStringLiteral("Ammo Burn"), qs(data::fmt_int(burn)));
    add_row(economy, QStringLiteral("Cost/Use"), fv_or_dash(data::weapon_cost_per_use(item), 4, " PEC"));
    add_row(economy, QStringLiteral("Uses"), qs(data::fmt_int(data::weapon_total_uses(item))));
    layout.sections.push_back(economy);

    auto* properties = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    add_row(properties, QStringLiteral("Type"), type);
    add_row(properties, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    layout.sections.push_back(properties);

    layout.sections.push_back(make_damage_card(item, infobox()));
    // A null result means there is no effects card to show. It must not get into the sections,
    // hence the test within the if.
    if (auto* effects = make_effects_block(item, infobox())) layout.sections.push_back(effects);

    // The tier calculator is an article, so its parent is the view and not the infobox. It too may
    // be null and is then skipped.
    if (auto* tiers = make_tiers_section(item, "Weapon", args(), this)) layout.articles.push_back(tiers);
    layout.exchange_type = "WeaponAmplifier";
    layout.fetch_thread = "amp-data-fetch";
    // The layout is moved from here, so nothing may be read from it or added to it after this
    // call.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
