/*
 * Turns a tool's record into an ItemViewLayout and hands it to the item view base, which builds
 * the page from it. The page type picks the badge, the headline figures, the tier family and the
 * exchange type, while the cards follow from the properties the record has. Economy and Properties
 * cards are made for each tool; the others depend on data being present. Cards are created under
 * the infobox and collected in the layout, which is moved away in the last step.
 */
#include "client/ui/pages/wiki/tool_view.h"

#include <array>
#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_links.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

using data::deep_get;

// A linear search over six fixed entries. The match is exact, so an empty or differently written
// page type ends at the generic "Tool" entry.
ToolTypeInfo TOOL_TYPE_INFO(std::string_view page_type) {
    static constexpr std::array<std::pair<std::string_view, ToolTypeInfo>, 6> kInfo{{
        {"finders", {"Finder", "finder"}},
        {"excavators", {"Excavator", "excavator"}},
        {"scanners", {"Scanner", "scanner"}},
        {"refiners", {"Refiner", "refiner"}},
        {"teleportationchips", {"Teleportation Chip", "teleportationchip"}},
        {"misctools", {"Misc. Tool", "misctool"}},
    }};
    for (const auto& [type, info] : kInfo) {
        if (type == page_type) return info;
    }
    return {"Tool", "tool"};
}

ToolDetailView::ToolDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    build();
}

void ToolDetailView::build() {
    const Json& item = this->item();
    // An empty page type is treated as "finders" throughout, so such a tool gets the Finder badge
    // and the Depth and Range headline instead of the generic entry.
    const std::string page_type = args().page_type_id.empty() ? "finders" : args().page_type_id;
    const ToolTypeInfo info = TOOL_TYPE_INFO(page_type);
    const Json& uses_per_minute = prop(item, "UsesPerMinute");
    const Json& depth = prop(item, "Depth");
    const Json& range = prop(item, "Range");
    const Json& efficiency = prop(item, "Efficiency");
    const Json eff_per_ped = data::excavator_eff_per_ped(item);

    ItemViewLayout layout;
    layout.image_kind = std::string(info.image_kind);
    layout.badge = qs(std::string(info.badge));
    // The headline depends on the page type alone, not on which values exist: a finder shows Depth
    // and Range even when the record lacks them.
    if (page_type == "finders") {
        layout.tier1 = {{QStringLiteral("Depth"), int_unit(depth, "m")},
                        {QStringLiteral("Range"), int_unit(range, "m")}};
    } else if (page_type == "excavators") {
        layout.tier1 = {{QStringLiteral("Efficiency"), qs(data::fmt_int(efficiency))},
                        {QStringLiteral("Eff/PED"), qs(data::fv(eff_per_ped, 1))}};
    } else {
        layout.tier1 = {{QStringLiteral("UPM"), qs(data::fmt_int(uses_per_minute))},
                        {QStringLiteral("Max TT"), fv_or_dash(economy_value(item, "MaxTT"), 2, " PED")}};
    }

    // One known value out of the four is enough for the card. Uses/Min is then added even if it is
    // null, while the other rows need a value: a tool with just a Depth gets Uses/Min and Depth.
    if (!uses_per_minute.is_null() || !depth.is_null() || !range.is_null() || !efficiency.is_null()) {
        auto* performance = new InfoboxSection(QStringLiteral("Performance"), false, infobox());
        add_row(performance, QStringLiteral("Uses/Min"), qs(data::fmt_int(uses_per_minute)));
        if (!depth.is_null()) add_row(performance, QStringLiteral("Depth"), int_unit(depth, "m"));
        if (!range.is_null()) add_row(performance, QStringLiteral("Range"), int_unit(range, "m"));
        if (!efficiency.is_null()) {
            add_row(performance, QStringLiteral("Efficiency"), qs(data::fmt_int(efficiency)));
            // Efficiency per PED is a derived value and can be null although the efficiency is
            // known, so it is tested separately.
            if (!eff_per_ped.is_null())
                add_row(performance, QStringLiteral("Eff/PED"), qs(data::fv(eff_per_ped, 1)));
        }
        layout.sections.push_back(performance);
    }

    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_tt_and_decay_rows(economy, item);
    const Json& burn = economy_value(item, "AmmoBurn");
    // An ammo burn of zero gets no row, unlike Uses below, which is listed whatever its value.
    if (above_zero(burn)) add_row(economy, QStringLiteral("Ammo Burn"), qs(data::fmt_int(burn)));
    const Json cost_per_use = data::weapon_cost_per_use(item);
    if (!cost_per_use.is_null())
        add_row(economy, QStringLiteral("Cost/Use"), fv_unit(cost_per_use, 4, " PEC"));
    add_row(economy, QStringLiteral("Uses"), qs(data::fmt_int(data::weapon_total_uses(item))));
    layout.sections.push_back(economy);

    const Json& skill = deep_get(item, "Properties", "Skill");
    // The presence of the key counts, not its value: a tool with IsSiB set to false still gets the
    // skill card, and so does one that merely names a profession.
    const bool has_sib = skill.is_object() && skill.contains("IsSiB");
    if (has_sib || !deep_get(item, "Profession", "Name").is_null()) {
        layout.sections.push_back(make_tool_skill_card(item, infobox()));
    }
    const Json& mindforce = prop(item, "Mindforce");
    // An empty object is treated like a missing one, which avoids a card without content.
    if (mindforce.is_object() && !mindforce.empty())
        layout.sections.push_back(make_mindforce_card(item, false, infobox()));
    // The block is null when there is nothing to add, so it is tested before it joins the
    // sections.
    if (auto* effects = make_effects_block(item, infobox())) layout.sections.push_back(effects);
    auto* properties = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    add_row(properties, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    layout.sections.push_back(properties);

    // Finders and excavators have tier families of their own; the remaining page types, such as
    // scanners or refiners, use "Weapon". The family is passed on to the tiers section.
    const std::string family = page_type == "finders"      ? "Finder"
                               : page_type == "excavators" ? "Excavator"
                                                           : "Weapon";
    if (auto* tiers = make_tiers_section(item, family, args(), this)) layout.articles.push_back(tiers);
    layout.exchange_type = data::exchange_type_for(page_type, item);
    layout.fetch_thread = "tool-data-fetch";
    // The layout is moved from here, so anything added to it must come before this call.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
