// The location and vendor views on the fake: dumps against the goldens for
// every type group and edge case, and the rows that open other entities.
#include <QSignalSpy>
#include <nlohmann/json.hpp>

#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/detail_dispatch.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "tests/ui/pages/wiki/info_views_support.h"
#include "tests/ui/pages/wiki/view_dump.h"

namespace vardant::test {
namespace {

using PlaceViews = InfoViewsTest;

TEST_F(PlaceViews, DumpsMatchTheGoldens) {
    struct Case {
        const char* page_type;
        const char* list;
        const char* name;
        const char* golden;
    };
    for (const Case& c : {Case{"locations", "locations", "Camp Three", "location-outpost-3"},
                          Case{"locations", "locations", "Fort Four", "location-outpost-4"},
                          Case{"locations", "locations", "Twin Peaks Teleporter", "location-teleporter"},
                          Case{"locations", "locations", "Lonely House", "location-estate"},
                          Case{"locations", "locations", "Feffoid Field", "location-area"},
                          Case{"locations", "locations", "Wave Rush", "location-wave-event"},
                          Case{"locations", "locations", "Nowhere", "location-untyped"},
                          Case{"locations", "locations", "Port Atlantis", "location-city"},
                          Case{"locations", "locations", "Broken Gate", "location-null-longitude"},
                          Case{"vendors", "vendors", "Feffoid Trader", "vendor-offers"},
                          Case{"vendors", "vendors", "Empty Vendor", "vendor-empty"}}) {
        SCOPED_TRACE(c.name);
        auto view = make_view(c.page_type, c.list, c.name);
        expect_golden(*view, c.golden);
    }
}

TEST_F(PlaceViews, LocationEdgeCases) {
    // No type: no badge in the title, no type card, "N/A" in the headline.
    auto untyped = make_view("locations", "locations", "Nowhere");
    EXPECT_TRUE(has(dump_view(*untyped), "tier1|Type|N/A"));
    EXPECT_EQ(untyped->findChildren<ui::InfoboxSection*>().size(), 2u);  // headline and General

    // Three facilities only in the card, four in an article table too.
    EXPECT_TRUE(make_view("locations", "locations", "Camp Three")->article_sections().empty());
    EXPECT_EQ(make_view("locations", "locations", "Fort Four")->article_sections().size(), 1u);

    // An estate owned by 0 without a type has no card; with a type it shows the owner 0.
    Json estate = record("locations", "Lonely House");
    estate["Properties"]["EstateType"] = "Shop";
    std::unique_ptr<ui::WikiDetailView> typed(ui::make_detail_view("locations", view_args(estate)));
    const auto lines = dump_view(*typed);
    EXPECT_TRUE(has(lines, "Estate|Estate Type|Shop"));
    EXPECT_TRUE(has(lines, "Estate|Owner ID|0"));

    // A null longitude gives no waypoint; a missing altitude is written 100.
    EXPECT_EQ(make_view("locations", "locations", "Broken Gate")->findChild<ui::WaypointCopyButton*>(),
              nullptr);
    auto city = make_view("locations", "locations", "Port Atlantis");
    ASSERT_NE(city->findChild<ui::WaypointCopyButton*>(), nullptr);
    EXPECT_EQ(city->findChild<ui::WaypointCopyButton*>()->text(),
              "/wp [Calypso, 61234, 75000, 100, Port Atlantis]");

    // Names from the service are never read as markup.
    auto fort = make_view("locations", "locations", "Fort Four");
    for (const auto* row : fort->findChildren<ui::StatRow*>()) {
        if (row->label_text().contains("Revival")) {
            EXPECT_EQ(row->label_text(), R"({"Kind":"<b>Revival</b>"})");
        }
    }
    int markup_labels = 0;
    for (const auto* label : fort->findChildren<QLabel*>()) {
        if (!label->text().contains('<')) continue;
        ++markup_labels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_GE(markup_labels, 1);
}

TEST_F(PlaceViews, LinkedRowsOpenTheirEntities) {
    auto teleporter = make_view("locations", "locations", "Twin Peaks Teleporter");
    QSignalSpy navigate(teleporter.get(), &ui::WikiDetailView::entity_navigate);
    for (auto* row : teleporter->findChildren<ui::StatRow*>()) {
        if (row->entity()) emit row->entity_clicked(*row->entity());
    }
    ASSERT_EQ(navigate.count(), 1);
    EXPECT_EQ(navigate.at(0).at(0).value<Json>(), (Json{{"Name", "Port Atlantis"}, {"Type", "Location"}}));

    auto vendor = make_view("vendors", "vendors", "Feffoid Trader");
    QSignalSpy offers(vendor.get(), &ui::WikiDetailView::entity_navigate);
    auto* table = vendor->findChild<ui::SectionTable*>(QStringLiteral("Offers"));
    ASSERT_NE(table, nullptr);
    emit table->row_activated(table->records().at(1), 1);
    emit table->row_activated(table->records().at(2), 2);
    ASSERT_EQ(offers.count(), 2);
    EXPECT_EQ(offers.at(0).at(0).value<Json>(), (Json{{"Name", "Feffoid Cutter"}, {"Type", "Weapon"}}));
    EXPECT_EQ(offers.at(1).at(0).value<Json>(), (Json{{"Name", "Loose Ends"}, {"Type", "Material"}}));
}

TEST_F(PlaceViews, PicturesOfTheirKinds) {
    expect_pictures({{"locations", "locations", "Port Atlantis", "/api/img/location/1000"},
                     {"vendors", "vendors", "Feffoid Trader", "/api/img/vendor/1101"}});
}

}  // namespace
}  // namespace vardant::test
