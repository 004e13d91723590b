/*
 * Turns one pet record into the infobox cards and settings that the shared item layout works from.
 * Constructing the view runs build() once; it reads the record, fills an ItemViewLayout field by
 * field and ends by handing that over to build_item_layout(). Values that may be absent are tested
 * for null first, so a sparse record gives fewer rows, not blank ones.
 */
#include "client/ui/pages/wiki/pet_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

using data::deep_get;

PetDetailView::PetDetailView(DetailViewArgs args, QWidget* parent) : ItemDetailView(std::move(args), parent) {
    build();
}

void PetDetailView::build() {
    const Json& item = this->item();
    const QString rarity = text_or_dash(prop(item, "Rarity"));

    ItemViewLayout layout;
    layout.image_kind = "pet";
    layout.badge = rarity;
    layout.tier1 = {{QStringLiteral("Rarity"), rarity},
                    {QStringLiteral("Training"), text_or_dash(prop(item, "TrainingDifficulty"))}};

    // Parented to infobox(), so the Qt parent owns the card; layout.sections keeps just a plain
    // pointer to it.
    auto* properties = new InfoboxSection(QStringLiteral("Properties"), false, infobox());
    add_row(properties, QStringLiteral("Taming Level"), qs(data::fmt_int(prop(item, "TamingLevel"))));
    add_row(properties, QStringLiteral("Exportable"),
            qs(data::fmt_exportable(prop(item, "ExportableLevel"))));
    add_row(properties, QStringLiteral("Nutrio Cap."), qs(data::fmt_nutrio(prop(item, "NutrioCapacity"))));
    const Json& per_hour = prop(item, "NutrioConsumptionPerHour");
    // Null drops the whole row here and for the planet, while the rows above are added in every
    // case and leave the text for a missing value to their formatter.
    if (!per_hour.is_null())
        add_row(properties, QStringLiteral("Nutrio/Hour"), qs(data::fmt_nutrio(per_hour)));
    const Json& planet = deep_get(item, "Planet", "Name");
    if (!planet.is_null()) add_row(properties, QStringLiteral("Planet"), qs(data::plain_text(planet)));
    layout.sections.push_back(properties);

    const Json& effects = deep_get(item, "Effects");
    // Tested up front so that a pet without effects gets no card with a bare title.
    if (effects.is_array() && !effects.empty()) {
        auto* card = new InfoboxSection(QStringLiteral("Effects"), false, infobox());
        StatRowOptions indent;
        indent.indent = true;
        for (const Json& effect : effects) {
            const Json& strength = deep_get(effect, "Properties", "Strength");
            // Added even without a strength, with an empty value, because this row is the heading
            // for the indented rows that follow.
            add_row(card, name_or_unknown(effect),
                    strength.is_null() ? QString() : qs(data::plain_text(strength)));
            const Json& unlock = deep_get(effect, "Properties", "Unlock");
            // Each part of the unlock stands alone: an object with Level and CostPED but no
            // CostEssences gives two indented rows and no Essences row.
            if (unlock.is_object() && !unlock.empty()) {
                const Json& level = deep_get(unlock, "Level");
                if (!level.is_null())
                    add_row(card, QStringLiteral("Unlock Level"), qs(data::fmt_int(level)), indent);
                const Json& cost = deep_get(unlock, "CostPED");
                if (!cost.is_null())
                    add_row(card, QStringLiteral("Unlock Cost"), fv_unit(cost, 2, " PED"), indent);
                const Json& essences = deep_get(unlock, "CostEssences");
                if (!essences.is_null())
                    add_row(card, QStringLiteral("Essences"), qs(data::fmt_int(essences)), indent);
            }
            const Json& effect_nutrio = deep_get(effect, "Properties", "NutrioConsumptionPerHour");
            if (!effect_nutrio.is_null()) {
                add_row(card, QStringLiteral("Nutrio/Hour"), qs(data::fmt_nutrio(effect_nutrio)), indent);
            }
        }
        layout.sections.push_back(card);
    }
    layout.exchange_type = "Pet";
    layout.fetch_thread = "pet-data-fetch";
    // Has to come last: the layout is moved from here, so a card or setting added afterwards would
    // not reach the view.
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
