/*
 * Shows a vendor as an infobox with a table of its offers. build() runs once from the constructor
 * and walks the offers a single time, making the table rows and counting the limited ones. The
 * headline comes after that loop because it shows the count, and the rows are moved into the table
 * article at the end.
 */
#include "client/ui/pages/wiki/vendor_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/location_view.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

namespace {

using data::deep_get;

}  // namespace

VendorDetailView::VendorDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    build();
}

void VendorDetailView::build() {
    const Json& vendor = item();
    const QString planet = name_text(deep_get(vendor, "Planet"));
    add_picture_and_title("vendor", badge_and_subtitle(planet, {}));

    const Json& offers_value = deep_get(vendor, "Offers");
    // Anything but an array counts as no offers, so the loop is skipped, the headline says 0 and
    // the article shows its empty text.
    const Json offers = offers_value.is_array() ? offers_value : Json::array();
    Json rows = Json::array();
    size_t limited = 0;
    for (const Json& offer : offers) {
        QString item_name = name_text(deep_get(offer, "Item"));
        // The linked item's name wins, then the offer's own name, then a dash, so the name cell is
        // never blank.
        if (item_name.isEmpty()) item_name = name_text(deep_get(offer, "Name"));
        if (item_name.isEmpty()) item_name = QStringLiteral("-");
        QString type = name_text(deep_get(offer, "Item", "Type"));
        if (type.isEmpty()) type = QStringLiteral("Material");
        // Only the JSON boolean true counts; a number 1 or the text "true" compares unequal and
        // reads as "No".
        const bool is_limited = deep_get(offer, "IsLimited") == true;
        if (is_limited) ++limited;
        const Json& quantity = deep_get(offer, "Quantity");
        // The two underscored keys are not among the table's columns; they carry the name and type
        // of the item that the row opens.
        rows.push_back({{"Item", item_name.toStdString()},
                        {"Quantity", data::is_falsy(quantity) ? Json("-") : quantity},
                        {"Limited", is_limited ? "Yes" : "No"},
                        {"_ref", item_name.toStdString()},
                        {"_type", type.toStdString()}});
    }
    std::vector<std::pair<QString, QString>> headline{
        {QStringLiteral("Offers"), QString::number(offers.size())}};
    // Five offers of which two are limited give "Offers 5" and "Limited 2"; with none limited the
    // second figure is left out.
    if (limited > 0) headline.emplace_back(QStringLiteral("Limited"), QString::number(limited));
    add_headline(headline);

    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    general->add_stat_row(QStringLiteral("Planet"), planet.isEmpty() ? QStringLiteral("-") : planet);
    add_waypoint_button(general, planet, deep_get(vendor, "Properties", "Coordinates"), name(),
                        args().timing);
    add_section(general);
    add_description();

    // Without offers the article gets no table at all, only the fallback text; the rows are moved
    // from only in the other case.
    add_table_article(QStringLiteral("Offers"), QString::number(offers.size()) + " offers",
                      offers.empty()
                          ? std::nullopt
                          : std::optional(ArticleTable{{"Item", "Quantity", "Limited"}, std::move(rows)}),
                      QStringLiteral("No offers available."));
}

}  // namespace vardant::ui
