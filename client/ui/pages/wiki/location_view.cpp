/*
 * Builds a location's page once, from the constructor: picture and title, headline, the General
 * card, a card for the kind of location, the description and last the articles. location_group
 * maps the record's Type text to a group, and both add_type_card and add_type_articles choose by
 * that group. Where the group has no case, or its data is missing, they add nothing. Settlements
 * and wave events can therefore appear twice, briefly in the infobox and in full as a table.
 */
#include "client/ui/pages/wiki/location_view.h"

#include <nlohmann/json.hpp>

#include "client/data/wiki_info.h"
#include "client/data/wiki_record.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"

namespace vardant::ui {

namespace {

using data::deep_get;

// A null QString counts as empty too, so both forms give `absent`.
QString or_text(const QString& text, const QString& absent) { return text.isEmpty() ? absent : text; }

}  // namespace

void add_waypoint_button(InfoboxSection* card, const QString& planet, const Json& coordinates,
                         const QString& name, const WikiTiming& timing) {
    // Longitude stands for the whole position: without it the card is left as it was.
    if (deep_get(coordinates, "Longitude").is_null()) return;
    card->add_widget(new WaypointCopyButton(planet, coordinates, name, timing.waypoint_restore));
}

LocationDetailView::LocationDetailView(DetailViewArgs args, QWidget* parent)
    : InfoDetailView(std::move(args), parent) {
    // build() reads the record through item() and args(), so it has to run after the base class
    // has taken over the arguments.
    build();
}

void LocationDetailView::build() {
    const Json& location = item();
    const QString type = plain_value(deep_get(location, "Properties", "Type"));
    const QString planet = name_text(deep_get(location, "Planet"));
    // Must come before the General card, because this call fills name(), which the waypoint button
    // takes. Type and planet go in raw here, since empty ones are left out; the headline below
    // shows "N/A" for them.
    add_picture_and_title("location", badge_and_subtitle(type, planet));
    add_headline({{QStringLiteral("Type"), or_text(type, QStringLiteral("N/A"))},
                  {QStringLiteral("Planet"), or_text(planet, QStringLiteral("N/A"))}});

    // This card is added whether or not any of the rows below apply.
    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    add_waypoint_button(general, planet, deep_get(location, "Properties", "Coordinates"), name(),
                        args().timing);
    const QString parent_name = name_text(deep_get(location, "ParentLocation"));
    if (!parent_name.isEmpty())
        general->add_row(linked_stat_row(QStringLiteral("Parent"), parent_name, "Location", {}, general));
    const Json& technical = deep_get(location, "Properties", "TechnicalId");
    if (!data::is_falsy(technical))
        general->add_stat_row(QStringLiteral("Technical ID"), plain_value(technical));
    add_section(general);
    // The type card goes in after General and so stands below it in the infobox.
    add_type_card(type);
    add_description();
    add_type_articles(type);
}

// `card` stays null until a group proves to have something to show, so leaving a case early adds
// no empty card. Each case has its own braces because C++ does not allow a jump to a later label
// past initialised variables in the same scope.
void LocationDetailView::add_type_card(const QString& type) {
    const Json& location = item();
    const Json& properties = deep_get(location, "Properties");
    InfoboxSection* card = nullptr;
    switch (data::location_group(type.toStdString())) {
        case data::LocationGroup::teleporter: {
            // Destination is read from the record itself, not from its Properties.
            const QString destination = name_text(deep_get(location, "Destination"));
            if (destination.isEmpty()) break;
            card = new InfoboxSection(QStringLiteral("Teleporter"), false, infobox());
            card->add_row(linked_stat_row(QStringLiteral("Destination"), destination, "Location", {}, card));
            break;
        }
        case data::LocationGroup::estate: {
            const Json& estate_type = deep_get(properties, "EstateType");
            const Json& owner = deep_get(properties, "OwnerId");
            // Either an estate type or a non-falsy owner is enough to open the card; each row then
            // has its own null check.
            if (estate_type.is_null() && data::is_falsy(owner)) break;
            card = new InfoboxSection(QStringLiteral("Estate"), false, infobox());
            if (!estate_type.is_null())
                card->add_stat_row(QStringLiteral("Estate Type"), plain_value(estate_type));
            if (!owner.is_null()) card->add_stat_row(QStringLiteral("Owner ID"), plain_value(owner));
            break;
        }
        case data::LocationGroup::settlement: {
            const Json& facilities = list_or_empty(deep_get(location, "Facilities"));
            if (facilities.empty()) break;
            card = new InfoboxSection(QStringLiteral("Facilities"), false, infobox());
            for (const Json& facility : facilities)
                card->add_stat_row(QString::fromStdString(data::facility_name(facility)), QString());
            break;
        }
        case data::LocationGroup::area: {
            const Json& area_type = deep_get(properties, "AreaType");
            const Json& shape = deep_get(properties, "Shape");
            // One of the two is enough for the card, and only the known ones get a row.
            if (area_type.is_null() && shape.is_null()) break;
            card = new InfoboxSection(QStringLiteral("Area"), false, infobox());
            if (!area_type.is_null()) card->add_stat_row(QStringLiteral("Area Type"), plain_value(area_type));
            if (!shape.is_null()) card->add_stat_row(QStringLiteral("Shape"), plain_value(shape));
            break;
        }
        case data::LocationGroup::wave_event: {
            const Json& waves = list_or_empty(deep_get(location, "Waves"));
            if (waves.empty()) break;
            card = new InfoboxSection(QStringLiteral("Wave Event"), false, infobox());
            // Only the number of waves is shown here; their mobs and notes are in the article
            // table.
            card->add_stat_row(QStringLiteral("Waves"), QString::number(waves.size()));
            break;
        }
        // Naming this group instead of using a default lets compilers that warn about unhandled
        // enum values point here when a group is added.
        case data::LocationGroup::other:
            break;
    }
    if (card) add_section(card);
}

void LocationDetailView::add_type_articles(const QString& type) {
    const Json& location = item();
    const data::LocationGroup group = data::location_group(type.toStdString());
    if (group == data::LocationGroup::settlement) {
        const Json& facilities = list_or_empty(deep_get(location, "Facilities"));
        // Up to three facilities are left to the infobox card. Three give no article, four give
        // one with the subtitle "4 facilities".
        if (facilities.size() <= 3) return;
        Json rows = Json::array();
        // The nested braces make an object such as {"Facility": "Bank"}. Its key has to match the
        // table's header text, because the columns find their values by it.
        for (const Json& facility : facilities) rows.push_back({{"Facility", data::facility_name(facility)}});
        // The no-data text can be empty because a table is always passed here.
        add_table_article(QStringLiteral("Facilities"), QString::number(facilities.size()) + " facilities",
                          ArticleTable{{"Facility"}, std::move(rows), false}, {});
    } else if (group == data::LocationGroup::wave_event) {
        const Json& waves = list_or_empty(deep_get(location, "Waves"));
        if (waves.empty()) return;
        Json rows = Json::array();
        for (size_t i = 0; i < waves.size(); ++i) {
            std::string mobs;
            for (const Json& mob : list_or_empty(deep_get(waves[i], "Mobs"))) {
                // The name under Mob comes first, then the entry's own Name. An entry with neither
                // still keeps its place, as in "A, Unknown, C".
                QString mob_name = name_text(deep_get(mob, "Mob"));
                if (mob_name.isEmpty()) mob_name = name_text(deep_get(mob, "Name"));
                mobs += (mobs.empty() ? "" : ", ") +
                        (mob_name.isEmpty() ? std::string("Unknown") : mob_name.toStdString());
            }
            const QString notes = plain_value(deep_get(waves[i], "Notes"));
            // Waves are numbered by their place in the list, starting at 1. Missing mobs or notes
            // become "-" so that no cell is blank.
            rows.push_back({{"Wave", i + 1},
                            {"Mobs", mobs.empty() ? std::string("-") : mobs},
                            {"Notes", notes.isEmpty() ? std::string("-") : notes.toStdString()}});
        }
        // Not searchable, no default sort, and column 1, "Mobs", as the main one.
        add_table_article(QStringLiteral("Waves"), QString::number(waves.size()) + " waves",
                          ArticleTable{{"Wave", "Mobs", "Notes"}, std::move(rows), false, std::nullopt, 1},
                          {});
    }
}

}  // namespace vardant::ui
