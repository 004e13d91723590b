/*
 * Turns one vehicle record into headline figures and a set of infobox cards. The constructor gives
 * its arguments to the base view and then runs build(), which reads the record through item().
 * Each card is filled row by row and appended to the layout, so the order of the code is the order
 * of the sections. The last step moves the finished layout into build_item_layout().
 */
#include "client/ui/pages/wiki/vehicle_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/item_view_rows.h"

namespace vardant::ui {

using data::deep_get;

VehicleDetailView::VehicleDetailView(DetailViewArgs args, QWidget* parent)
    : ItemDetailView(std::move(args), parent) {
    // Runs in the constructor body, when the base view already holds the arguments that item() and
    // infobox() rely on.
    build();
}

void VehicleDetailView::build() {
    const Json& item = this->item();
    // These four texts are made once because the headline and the cards below show the same
    // values; the type also decides whether a grip row appears.
    const QString type = text_or_dash(prop(item, "Type"));
    const QString speed = int_or_dash(prop(item, "MaxSpeed"), " km/h");
    const QString passengers = qs(data::fmt_int(prop(item, "PassengerCount")));
    const QString max_si = qs(data::fmt_int(prop(item, "MaxStructuralIntegrity")));

    ItemViewLayout layout;
    layout.image_kind = "vehicle";
    layout.badge = type;
    layout.tier1 = {{QStringLiteral("Max Speed"), speed},
                    {QStringLiteral("Passengers"), passengers},
                    {QStringLiteral("Max SI"), max_si}};

    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    add_row(general, QStringLiteral("Type"), type);
    add_row(general, QStringLiteral("Weight"), int_or_dash(prop(item, "Weight"), " kg"));
    add_row(general, QStringLiteral("Spawned Weight"), int_or_dash(prop(item, "SpawnedWeight"), " kg"));
    layout.sections.push_back(general);

    auto* vehicle = new InfoboxSection(QStringLiteral("Vehicle"), false, infobox());
    add_row(vehicle, QStringLiteral("Passengers"), passengers);
    // The raw value decides whether the row appears, while the text arrives already formatted. The
    // null test therefore has to look at the value: the formatted text of a missing number could
    // not be told from a real one.
    const auto optional_row = [vehicle](const QString& label, const Json& value, const QString& text) {
        if (!value.is_null()) add_row(vehicle, label, text);
    };
    optional_row(QStringLiteral("Item Capacity"), prop(item, "ItemCapacity"),
                 qs(data::fmt_int(prop(item, "ItemCapacity"))));
    optional_row(QStringLiteral("Weight Capacity"), prop(item, "WeightCapacity"),
                 fv_unit(prop(item, "WeightCapacity"), 1, " kg"));
    // Compares the displayed type exactly, so a vehicle of another type gets no grip row even when
    // its record carries a WheelGrip value.
    if (type == QStringLiteral("Land") || type == QStringLiteral("Amphibious")) {
        optional_row(QStringLiteral("Wheel Grip"), prop(item, "WheelGrip"),
                     fv_unit(prop(item, "WheelGrip"), 1, ""));
    }
    optional_row(QStringLiteral("Engine Power"), prop(item, "EnginePower"),
                 qs(data::fmt_int(prop(item, "EnginePower"))));
    add_row(vehicle, QStringLiteral("Max Speed"), speed);
    add_row(vehicle, QStringLiteral("Max SI"), max_si);
    const Json& attachment_slots = deep_get(item, "AttachmentSlots");
    // The array test comes before the loop, so a missing or malformed slot list adds no row, and
    // neither does an empty one.
    if (attachment_slots.is_array() && !attachment_slots.empty()) {
        QStringList names;
        for (const Json& slot : attachment_slots) {
            const Json& name = deep_get(slot, "Name");
            // An unnamed slot still takes its place in the list: slots named A, null and B read
            // "A, ?, B".
            names << (name.is_null() ? QStringLiteral("?") : qs(data::plain_text(name)));
        }
        add_row(vehicle, QStringLiteral("Att. Slots"), names.join(QStringLiteral(", ")));
    }
    layout.sections.push_back(vehicle);

    auto* economy = new InfoboxSection(QStringLiteral("Economy"), false, infobox());
    add_tt_and_decay_rows(economy, item, false);
    add_row(economy, QStringLiteral("Durability"), qs(data::fmt_int(economy_value(item, "Durability"))));
    // Looks the value up once, for both the null test and the text. The captured item is a
    // reference, which is fine as the lambda is used only inside build().
    const auto economy_row = [economy, &item](const QString& label, const char* key, int decimals,
                                              const char* unit) {
        const Json& value = economy_value(item, key);
        if (!value.is_null()) add_row(economy, label, fv_unit(value, decimals, unit));
    };
    economy_row(QStringLiteral("Decay"), "Decay", 2, " PEC/km");
    const Json& fuel = deep_get(item, "Fuel", "Name");
    if (!fuel.is_null()) add_row(economy, QStringLiteral("Fuel"), qs(data::plain_text(fuel)));
    economy_row(QStringLiteral("Active Use"), "FuelConsumptionActive", 4, " PED/km");
    economy_row(QStringLiteral("Passive Use"), "FuelConsumptionPassive", 4, " PED/min");
    layout.sections.push_back(economy);

    const Json& defense = prop(item, "Defense");
    // A card needs a non-empty object and a total above zero, so a record whose defence values are
    // all 0 shows none.
    if (defense.is_object() && !defense.empty() && above_zero(data::armor_total_defense(item))) {
        auto* card = new InfoboxSection(QStringLiteral("Defense"), false, infobox());
        card->add_widget(new DefenseBreakdownWidget(defense));
        layout.sections.push_back(card);
    }
    layout.exchange_type = "Vehicle";
    layout.fetch_thread = "vehicle-data-fetch";
    build_item_layout(std::move(layout));
}

}  // namespace vardant::ui
