// The search dropdown and the location info panel, offscreen: their texts,
// heights, highlight moves and signals, and outside text shown literally.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

#include "client/ui/outside_text.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/payloads.h"
#include "client/ui/widgets/mob_areas.h"

namespace vardant::test {
namespace {

using ui::maps::LocationInfoPanel;
using ui::maps::SearchResultsList;

// A label that read this as markup would show a bold x and try to load a local file as a picture.
// The last test compares against this exact string, tags included.
const char* const kHostile = "<b>x</b><img src=\"/etc/hostname\">";

// Builds a location record in the nested shape the panel reads. Longitude and latitude are Json
// rather than numbers so that a test can pass null for one of them, as the record named "Half"
// does.
Json point(int64_t id, const std::string& name, const char* type, Json lon, Json lat, Json alt = nullptr) {
    Json coords = {{"Longitude", lon}, {"Latitude", lat}};
    // Without an altitude the key is left out altogether, so the record differs from one whose
    // altitude is 0.
    if (!alt.is_null()) coords["Altitude"] = alt;
    return {{"Id", id}, {"Name", name}, {"Properties", {{"Type", type}, {"Coordinates", coords}}}};
}

Json calypso() { return {{"Id", 1}, {"Name", "Calypso"}}; }

// An area with two maturities, Young at level 5 and Old at level 9, that belong to the same mob.
// It has no altitude, which the waypoint test relies on.
Json mob_area_record() {
    Json area = {{"Id", 50},
                 {"Name", "Atrox - Young/Old"},
                 {"Properties",
                  {{"Type", "MobArea"},
                   {"Density", 4},
                   {"IsShared", true},
                   {"IsEvent", false},
                   {"Notes", "Busy at night"},
                   {"Coordinates", {{"Longitude", 5000}, {"Latitude", 5000}}}}},
                 {"Maturities",
                  {{{"Maturity",
                     {{"Name", "Young"},
                      {"Mob", {{"Name", "Atrox"}}},
                      {"Properties", {{"Level", 5}, {"Health", 100}}}}}},
                   {{"Maturity",
                     {{"Name", "Old"},
                      {"Mob", {{"Name", "Atrox"}}},
                      {"Properties", {{"Level", 9}, {"Health", 200}}}}}}}}};
    // The precompute step works in place on an array of records, so the single area is wrapped in
    // one and its enriched copy is taken back out; `area` itself stays as written.
    Json list = Json::array({area});
    ui::precompute_mob_area_data(list);
    return list[0];
}

// Searches the whole widget tree under `root` and does not ask whether a label is visible. Button
// texts are not included, since a QPushButton is no QLabel.
std::vector<QString> label_texts(const QWidget& root) {
    std::vector<QString> texts;
    for (const QLabel* label : root.findChildren<QLabel*>()) texts.push_back(label->text());
    return texts;
}

// Compares whole label texts, so spacing counts and a part of a text does not match.
bool has_text(const QWidget& root, const QString& text) {
    for (const QString& shown : label_texts(root))
        if (shown == text) return true;
    return false;
}

// Finds the label with this caption, then takes the first "statValue" label under the same parent.
// This needs each caption and its value to sit in a container of their own. An empty string means
// that the stat is not shown.
QString stat_value(const QWidget& root, const QString& label) {
    for (const QLabel* candidate : root.findChildren<QLabel*>()) {
        if (candidate->text() != label) continue;
        for (const QLabel* value :
             candidate->parentWidget()->findChildren<QLabel*>(QStringLiteral("statValue")))
            return value->text();
    }
    return {};
}

// The panel is a raw pointer because `host` owns it as its Qt parent. `host` must stay declared
// first: members are built in that order and the panel's constructor takes its address.
struct PanelHost {
    QWidget host;
    LocationInfoPanel* panel;
    // `feedback` is how long the copy button keeps its "Copied!" text; one test shortens it to
    // keep its wait brief.
    explicit PanelHost(std::chrono::milliseconds feedback = std::chrono::milliseconds(1500))
        : panel(new LocationInfoPanel(&host, feedback)) {
        host.resize(400, 700);
        host.show();
    }
};

TEST(MapsWidgets, InfoPanelTexts) {
    // Teleporters 999.6 m and exactly 1000 m from the origin "X".
    const Json origin = point(10, "X", "Outpost", 2.5, 3.5, 0);
    const Json near_tp = point(11, "Near TP", "Teleporter", 2.5, 1003.1);
    const Json far_tp = point(12, "Far TP", "Teleporter", 1002.5, 3.5);
    const Json all = Json::array({origin, near_tp, far_tp});
    PanelHost host;
    host.panel->set_location(origin, calypso(), all);

    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Rounding halves up would
    // give 3 for the longitude.
    EXPECT_TRUE(has_text(*host.panel, "Long: 2   Lat: 4"));
    EXPECT_TRUE(has_text(*host.panel, "CLOSEST TELEPORTERS"));
    std::vector<QString> distances;
    for (const QLabel* label : host.panel->findChildren<QLabel*>(QStringLiteral("teleporterDistance")))
        distances.push_back(label->text());
    // The unit is chosen from the unrounded distance. 1003.1 - 3.5 = 999.6 is below 1000, so it
    // stays in metres and only then rounds to "1000 m"; 1002.5 - 2.5 = 1000 switches to
    // kilometres.
    EXPECT_EQ(distances, (std::vector<QString>{"1000 m", "1.0 km"}));

    // The button is null for a location without usable coordinates, so the test must stop here
    // rather than click through a null pointer.
    ASSERT_NE(host.panel->copy_button(), nullptr);
    QTest::mouseClick(host.panel->copy_button(), Qt::LeftButton);
    // The waypoint uses the rounded coordinates of the label. An altitude of 0 is written as 100,
    // as is a missing one in the area below, while the next test's 250 is kept.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 2, 4, 100, X]");

    PanelHost area_host;
    const Json area = mob_area_record();
    area_host.panel->set_location(area, calypso(), Json::array({area}));
    EXPECT_TRUE(has_text(*area_host.panel, "MOB AREA"));
    EXPECT_EQ(stat_value(*area_host.panel, "Density"), "4");
    EXPECT_EQ(stat_value(*area_host.panel, "Shared"), "Yes");
    EXPECT_EQ(stat_value(*area_host.panel, "Event"), "No");
    // Only the presence of a value is checked: stat_value returns an empty string when the stat is
    // absent.
    EXPECT_FALSE(stat_value(*area_host.panel, "Difficulty").isEmpty());
    // Either way of joining the two maturity names is accepted.
    EXPECT_TRUE(has_text(*area_host.panel, "- Young-Old") || has_text(*area_host.panel, "- Young, Old"));
    EXPECT_TRUE(has_text(*area_host.panel, "Busy at night"));
    EXPECT_FALSE(has_text(*area_host.panel, "CLOSEST TELEPORTERS"));  // the planet has none

    // The waypoint names the mobs of an area.
    QTest::mouseClick(area_host.panel->copy_button(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 5000, 5000, 100, Atrox]");

    QSignalSpy mobs(area_host.panel, &LocationInfoPanel::mob_clicked);
    const auto links = area_host.panel->findChildren<QPushButton*>(QStringLiteral("mobLink"));
    // Both maturities name Atrox, and the mob still gets a single link.
    ASSERT_EQ(links.size(), 1);
    QTest::mouseClick(links[0], Qt::LeftButton);
    ASSERT_EQ(mobs.size(), 1);
    EXPECT_EQ(mobs[0][0].toString(), "Atrox");
}

TEST(MapsWidgets, InfoPanelLeavesOutWhatDoesNotApply) {
    const Json tp_a = point(1, "Port", "Teleporter", 100, 100, 250);
    const Json tp_b = point(2, "Camp", "Teleporter", 200, 200);
    Json no_coords = {{"Id", 3}, {"Name", "Nowhere"}, {"Properties", {{"Type", "Outpost"}}}};
    // Here the latitude key exists but holds null; the panel must treat that like a record with no
    // coordinates at all.
    Json null_lat = point(4, "Half", "Outpost", 10, nullptr);
    const Json all = Json::array({tp_a, tp_b, no_coords, null_lat});
    PanelHost host;

    host.panel->set_location(tp_a, calypso(), all);
    // "Port" is itself a teleporter, so the section is left out although "Camp" is another one on
    // the same planet.
    EXPECT_FALSE(has_text(*host.panel, "CLOSEST TELEPORTERS"));
    QTest::mouseClick(host.panel->copy_button(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 100, 100, 250, Port]");

    host.panel->set_location(no_coords, calypso(), all);
    EXPECT_FALSE(has_text(*host.panel, "CLOSEST TELEPORTERS"));
    for (const Json& loc : {no_coords, null_lat}) {
        host.panel->set_location(loc, calypso(), all);
        // The panel is reused, so this also shows that the button and the "Long:" label made for
        // "Port" are gone from the widget tree by the time set_location returns.
        EXPECT_EQ(host.panel->copy_button(), nullptr) << loc.dump();
        for (const QString& text : label_texts(*host.panel))
            EXPECT_FALSE(text.startsWith("Long:")) << loc.dump();
    }
}

TEST(MapsWidgets, TeleporterRowsSignal) {
    const Json origin = point(10, "X", "Outpost", 0, 0);
    const Json tp = point(11, "Near TP", "Teleporter", 30, 40);
    PanelHost host;
    host.panel->set_location(origin, calypso(), Json::array({origin, tp}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.panel->isVisible(); }, 2000));
    QLabel* distance = host.panel->findChild<QLabel*>(QStringLiteral("teleporterDistance"));
    ASSERT_NE(distance, nullptr);
    // A 3-4-5 triangle: the root of 30² + 40² is 50.
    EXPECT_EQ(distance->text(), "50 m");
    // The row has no accessor, so it is reached through its distance label; this holds while the
    // label is a direct child of the row.
    QWidget* row = distance->parentWidget();
    QSignalSpy hovered(host.panel, &LocationInfoPanel::teleporter_hovered);
    QSignalSpy clicked(host.panel, &LocationInfoPanel::teleporter_clicked);
    // Enter and leave are sent straight to the row, so the result does not depend on where the
    // real pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(row, &leave);
    // A press without a release already counts as a click, and here it is the right button that
    // does it.
    QTest::mousePress(row, Qt::RightButton, {}, QPoint(5, 5));
    // One signal for entering and one for leaving; the press adds none. Leaving hands out a null
    // record, which tells the receiver to drop its hover.
    ASSERT_EQ(hovered.size(), 2);
    EXPECT_EQ(hovered[0][0].value<Json>()["Id"], 11);
    EXPECT_TRUE(hovered[1][0].value<Json>().is_null());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<Json>()["Id"], 11);
}

TEST(MapsWidgets, CopiedFeedbackRestartsOnEveryClick) {
    const Json origin = point(10, "X", "Outpost", 1, 1);
    PanelHost host(std::chrono::milliseconds(400));
    host.panel->set_location(origin, calypso(), Json::array({origin}));
    QPushButton* button = host.panel->copy_button();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Copied!");
    // This click lands while the button still reads "Copied!". If the panel saved the current text
    // to restore it later, the button would keep "Copied!" for good and the wait below would fail.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "Copied!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->text() == "Copy Waypoint"; }, 5000));
}

TEST(MapsWidgets, InfoPanelFitsItsParent) {
    const Json origin = point(10, "X", "Outpost", 1, 1);
    Json long_text = origin;
    std::string words;
    for (int i = 0; i < 600; ++i) words += "word ";
    long_text["Properties"]["Description"] = words;
    QWidget host;
    host.resize(300, 200);
    // The panel is made before the host is shown, so it appears along with it; a child added to a
    // visible parent stays hidden until it is shown itself.
    auto* panel = new LocationInfoPanel(&host);
    panel->setFixedWidth(280);
    host.show();
    panel->set_location(long_text, calypso(), Json::array({long_text}));
    // The 3000 characters need far more than the host's 200 pixels, so the height stops at 180,
    // which leaves 20 pixels of the parent free. The layout may settle on a later event turn,
    // hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->height() == 180; }, 2000)) << panel->height();
    // The same panel must shrink again for short content, not keep the height of the long text.
    panel->set_location(origin, calypso(), Json::array({origin}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->height() < 180 && panel->height() > 40; }, 2000))
        << panel->height();
}

// Row i carries id 100 + i, so the ids expected below tell which row a signal came from.
std::vector<Json> records(int count) {
    std::vector<Json> list;
    for (int i = 0; i < count; ++i)
        list.push_back(point(100 + i, "Spot " + std::to_string(i), "Outpost", i, i));
    return list;
}

TEST(MapsWidgets, DropdownHeightsAndEmptyList) {
    QWidget host;
    host.resize(400, 600);
    auto* list = new SearchResultsList(&host);
    host.show();
    EXPECT_FALSE(list->isVisible());
    list->set_results(records(20));
    EXPECT_TRUE(list->isVisible());
    // Twenty rows reach the cap of 400 pixels; three rows take just the 92 they need.
    EXPECT_EQ(list->height(), 400);
    list->set_results(records(3));
    EXPECT_EQ(list->height(), 92);
    // New results select their first row without a key press.
    EXPECT_EQ(list->selected_index(), 0);

    QSignalSpy hovered(list, &SearchResultsList::result_hovered);
    // The spy was created after the earlier lists were set, so it counts only what happens from
    // here on: neither emptying the list nor selecting in an empty one may signal.
    list->set_results({});
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(list->selected_index(), -1);
    // With no rows there is no index to clamp to, so the selection stays at -1 and the current
    // result stays null.
    list->select_index(2);
    EXPECT_EQ(list->selected_index(), -1);
    EXPECT_EQ(list->current_result(), nullptr);
    EXPECT_EQ(hovered.size(), 0);
}

TEST(MapsWidgets, DropdownHighlightMoves) {
    QWidget host;
    host.resize(400, 600);
    auto* list = new SearchResultsList(&host);
    host.show();
    list->set_results(records(3));
    QSignalSpy hovered(list, &SearchResultsList::result_hovered);
    struct Step {
        const char* what;
        int request;
        int expected_index;
        int signals_after;
    };
    // Requests are clamped to rows 0 to 2, and a signal comes only when the index really changes.
    // `signals_after` is a running total: moving to 1 and 2 gives two signals, requests 3 and 9
    // stay on row 2 and add none, and going to 0 makes three.
    const std::vector<Step> steps{
        {"down", 1, 1, 1},       {"down to the end", 2, 2, 2}, {"past the end", 3, 2, 2},
        {"past again", 9, 2, 2}, {"up to the top", 0, 0, 3},   {"above the top", -1, 0, 3},
    };
    for (const Step& step : steps) {
        list->select_index(step.request, true);
        EXPECT_EQ(list->selected_index(), step.expected_index) << step.what;
        EXPECT_EQ(hovered.size(), step.signals_after) << step.what;
        // Exactly the selected row may look active, so the row left behind must lose its
        // highlight.
        for (size_t i = 0; i < list->rows().size(); ++i)
            EXPECT_EQ(list->rows()[i]->is_active(), static_cast<int>(i) == step.expected_index) << step.what;
    }
    // The last real move was to row 0, whose id is 100; the clamped request of -1 sent nothing
    // after it.
    EXPECT_EQ(hovered.back()[0].value<Json>()["Id"], 100);

    // Highlighting by id and clearing never signal.
    list->highlight_by_id(102);
    EXPECT_EQ(list->selected_index(), 2);
    list->highlight_by_id(std::nullopt);
    EXPECT_EQ(list->selected_index(), -1);
    list->highlight_by_id(101);
    list->clear_highlight();
    EXPECT_EQ(list->selected_index(), -1);
    EXPECT_EQ(hovered.size(), 3);

    // A row's click hands out its record; leaving the list hovers nothing.
    QSignalSpy clicked(list, &SearchResultsList::result_clicked);
    QTest::mousePress(list->rows()[1], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].value<Json>()["Id"], 101);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list, &leave);
    // The null record is the same "nothing hovered" mark that the panel's teleporter rows send.
    EXPECT_TRUE(hovered.back()[0].value<Json>().is_null());
}

TEST(MapsWidgets, OutsideTextShowsLiterally) {
    const Json hostile = point(7, kHostile, "Teleporter", 10, 10);
    QWidget host;
    host.resize(400, 600);
    auto* list = new SearchResultsList(&host);
    auto* panel = new LocationInfoPanel(&host);
    host.show();
    list->set_results({hostile});
    ASSERT_EQ(list->rows().size(), 1u);
    const QLabel* name = list->rows()[0]->findChild<QLabel*>(QStringLiteral("resultName"));
    // text() returns the source string whatever the format is, so the text comparison alone would
    // also pass for a label that renders markup; the format is the real check.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), kHostile);
    // A tooltip has no plain text setting and Qt guesses whether its string is rich text, so the
    // name has to pass through plain_tooltip first.
    EXPECT_EQ(list->rows()[0]->toolTip(), ui::plain_tooltip(kHostile));
    panel->set_location(hostile, calypso(), Json::array({hostile}));
    const QLabel* title = panel->findChild<QLabel*>(QStringLiteral("infoTitle"));
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), kHostile);
}

}  // namespace
}  // namespace vardant::test
