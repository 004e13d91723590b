/*
 * Turns one blueprint record into its detail page, with cards for general data and skill, a
 * construction calculator for the materials and a table of the blueprints it can drop. build()
 * runs once from the constructor. It collects most parts in an ItemViewLayout, hands that to
 * build_item_layout() and only then adds the drops as a further article. Names of other entities
 * become links, and an activated drop row sends entity_navigate with the name and type to open.
 */
#include "client/ui/pages/wiki/blueprint_view.h"

#include <nlohmann/json.hpp>

#include "client/data/blueprint_costs.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"
#include "client/ui/pages/wiki/materials_widget.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

using data::deep_get;

BlueprintDetailView::BlueprintDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    build();
}

void BlueprintDetailView::build() {
    const Json& item = this->item();
    const QString type = text_or_dash(prop(item, "Type"));
    const Json& level = prop(item, "Level");

    ItemViewLayout layout;
    layout.image_kind = "blueprint";
    layout.badge = type;
    // Without a level the subtitle is left out, while the headline and the General card still have
    // their Level entry. plain_text() serves levels stored as a number or as text.
    if (!level.is_null()) layout.subtitles = {QStringLiteral("Level %1").arg(qs(data::plain_text(level)))};
    const Json cost = data::blueprint_cost(item);
    layout.tier1 = {{QStringLiteral("Cost"), fv_or_dash(cost, 2, " PED")},
                    {QStringLiteral("Level"), text_or_dash(level)}};

    // A name links to its entity; "-" and a missing type stay plain text.
    const auto linked_row = [this](InfoboxSection* card, const QString& label, const Json& name,
                                   const std::string& entity_type) {
        // Both parts are needed for a link: the name to show and the entity type to open. With
        // either missing the row falls back to plain text.
        if (name.is_null() || entity_type.empty()) {
            add_row(card, label, text_or_dash(name));
            return;
        }
        card->add_row(
            linked_stat_row(label, qs(data::plain_text(name)), entity_type, StatRowOptions{}, card));
    };
    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    const Json& weight = prop(item, "Weight");
    // A blueprint without a weight is shown as 0.1 kg, not with a dash. A given weight keeps one
    // decimal.
    add_row(general, QStringLiteral("Weight"),
            weight.is_null() ? QStringLiteral("0.1 kg") : fv_unit(weight, 1, " kg"));
    add_row(general, QStringLiteral("Level"), qs(data::fmt_int(level)));
    add_row(general, QStringLiteral("Type"), type);
    linked_row(general, QStringLiteral("Book"), deep_get(item, "Book", "Name"), "BlueprintBook");
    const Json& product_type = deep_get(item, "Product", "Type");
    // Unlike book and profession, the product's type comes from the record. get<std::string>()
    // throws on anything but a string, so other values become an empty type, which linked_row()
    // shows without a link.
    linked_row(general, QStringLiteral("Product"), deep_get(item, "Product", "Name"),
               product_type.is_string() ? product_type.get<std::string>() : std::string());
    add_row(general, QStringLiteral("Amount"), qs(data::craft_amount(item)));
    const Json& boosted = prop(item, "IsBoosted");
    StatRowOptions boosted_look;
    boosted_look.highlight = truthy(boosted);
    add_row(general, QStringLiteral("Boosted"), qs(data::fmt_bool(boosted)), boosted_look);
    layout.sections.push_back(general);

    auto* skill = new InfoboxSection(QStringLiteral("Skill"), false, infobox());
    const Json& sib = deep_get(item, "Properties", "Skill", "IsSiB");
    StatRowOptions sib_look;
    sib_look.highlight = truthy(sib);
    add_row(skill, QStringLiteral("SiB"), qs(data::fmt_bool(sib)), sib_look);
    linked_row(skill, QStringLiteral("Profession"), deep_get(item, "Profession", "Name"), "Profession");
    // The range is optional and its row is left out when none can be given. The indent sets it
    // under the profession it belongs to.
    if (const auto range = data::blueprint_level_range(item)) {
        StatRowOptions indent;
        indent.indent = true;
        add_row(skill, QStringLiteral("Level Range"), qs(*range), indent);
    }
    layout.sections.push_back(skill);

    const Json& materials = deep_get(item, "Materials");
    // A missing, empty or non-array value counts as no materials. The section is still made, with
    // "No data" and a notice, so the page keeps its shape.
    const bool has_materials = materials.is_array() && !materials.empty();
    auto* construction = new DataSection(
        QStringLiteral("Construction"),
        has_materials ? QStringLiteral("%1 materials").arg(materials.size()) : QStringLiteral("No data"),
        true, this);
    if (has_materials) {
        construction->set_content(
            new MaterialsWidget(materials, args().vardant_client, args().timing, construction->body()));
    } else {
        construction->set_content(no_data_label(QStringLiteral("No material information available.")));
    }
    layout.articles.push_back(construction);
    layout.exchange_type = "Blueprint";
    layout.fetch_thread = "bp-data-fetch";
    // The layout is moved from here, so the drops below cannot go through layout.articles and are
    // added with add_article_section(). This order puts them after the articles already built.
    build_item_layout(std::move(layout));

    const Json& drops = deep_get(item, "Drops");
    const bool has_drops = drops.is_array() && !drops.empty();
    auto* drops_section = new DataSection(
        QStringLiteral("Drops"),
        has_drops ? QStringLiteral("%1 blueprints").arg(drops.size()) : QStringLiteral("No data"), true,
        this);
    if (has_drops) {
        Json rows = Json::array();
        for (const Json& drop : drops) {
            const Json& name = deep_get(drop, "Name");
            // A drop without a name keeps its row with an empty cell, so the rows still agree with
            // the count in the heading.
            rows.push_back({{"name", name.is_null() ? std::string() : data::plain_text(name)}});
        }
        // The column is created as "name", the field used in the rows, and only its visible header
        // is then changed to "Blueprint".
        std::vector<ColumnDef> columns = section_columns({"name"});
        columns[0].header = QStringLiteral("Blueprint");
        auto* table = make_section_table(std::move(columns), std::move(rows), drops_section->body());
        table->setObjectName(QStringLiteral("Drops"));
        // With this as the context, the connection ends with the view. The record passed in is one
        // of the rows built above, hence the lower-case "name", while the navigation message uses
        // "Name".
        connect(table, &FancyTable::row_activated, this, [this](const Json& record, int) {
            emit entity_navigate(Json{{"Name", deep_get(record, "name")}, {"Type", "Blueprint"}});
        });
        drops_section->set_content(table);
    } else {
        drops_section->set_content(no_data_label(QStringLiteral("No blueprint drops available.")));
    }
    // Done for both cases, with or without drops, so the section is placed and owned whichever
    // content it got.
    add_article_section(drops_section);
}

}  // namespace vardant::ui
