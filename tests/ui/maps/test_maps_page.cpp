// The Maps page against the in-process fake serving the maps fixtures:
// navigation before and during loads, stale replies, the search pause, the
// keys of the search field and the ties between canvas, dropdown and panel.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLine>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_page.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "client/ui/widgets/map_canvas.h"
#include "tests/fake_service/fault_cases.h"
#include "tests/support/scoped_home.h"
#include "tests/ui/maps/maps_service.h"

namespace vardant::test {
namespace {

using ui::maps::MapsPage;

// The tests show a real MapsPage and act on it with navigation calls, key presses, clicks and
// signals emitted by hand, then read the outcome from its canvas, dropdown, info panel and
// logic(). make_page() starts the loads, and wait_loaded() runs the Qt event loop until the chosen
// planet is on the canvas. Checks placed right after an action, with no wait between, state that
// the effect is immediate. The time limit here is only a ceiling, since a wait ends as soon as its
// condition holds.
constexpr int kWaitMs = 20000;

// Owns the service, the URL opener and at most one page. A test may call make_page() again, which
// destroys the page before it and leaves references to that one dangling.
class MapsPageTest : public ::testing::Test {
protected:
    MapsPageTest() { log::init(true); }
    // The page is handed the client, the config and the opener, so it goes first, while all three
    // still exist.
    ~MapsPageTest() override { page_.reset(); }
    MapsPage& make_page() {
        page_ = std::make_unique<MapsPage>(ui::maps::MapsPageArgs{maps_.data_client, maps_.config, opener_});
        page_->resize(1100, 640);
        // Shown because isVisible() is false for every child of a hidden window, and many checks
        // ask for it.
        page_->show();
        return *page_;
    }
    // An empty string stands for no planet chosen yet.
    std::string picker_slug() const { return page_->logic().current_slug().value_or(""); }
    // The slug alone is not enough: it changes as soon as a planet is picked, before its data
    // arrives. The load must also have ended and the canvas must hold a list.
    bool loaded(const std::string& slug) const {
        return picker_slug() == slug && !page_->logic().loading() && page_->canvas()->locations() != nullptr;
    }
    void wait_loaded(const std::string& slug) {
        // A fatal assertion leaves only this helper, so after a time-out the failure is recorded
        // and the calling test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(slug); }, kWaitMs)) << slug;
    }
    QString panel_title() const {
        // Looked up by object name; a panel without that label gives an empty title instead of a
        // crash.
        const QLabel* title = page_->info_panel()->findChild<QLabel*>(QStringLiteral("infoTitle"));
        return title ? title->text() : QString();
    }
    // The keys are added to the text already in the field, so a test that needs a fresh query
    // clears it first.
    void type_search(const QString& text) {
        page_->search_field()->setFocus();
        QTest::keyClicks(page_->search_field(), text);
    }
    // Sends the key to the field whether or not it has the focus, and does not set the focus
    // itself.
    void key(Qt::Key key) { QTest::keyClick(page_->search_field(), key); }

    ScopedHome home_{"vardant-maps-page"};
    MapsService maps_;
    platform::RecordingUrlOpener opener_;
    std::unique_ptr<MapsPage> page_;
};

TEST_F(MapsPageTest, FirstVisitOpensTheRequestedPlanetAndLocation) {
    MapsPage& page = make_page();
    // Called before the event loop has run, so no planet list has been handed over yet. The page
    // must keep the request and open on Arkadia instead of its usual Calypso.
    page.navigate_to_location("Arkadia", Json(5002));
    wait_loaded("arkadia");
    EXPECT_EQ(page.picker()->currentText(), "Arkadia");
    EXPECT_EQ(page.canvas()->selected_id(), 5002);
    EXPECT_TRUE(page.info_panel()->isVisible());
    EXPECT_EQ(panel_title(), "Celeste Quarry");
    // The waiting id is used up once it has been shown.
    EXPECT_FALSE(page.logic().pending_location_id());
    EXPECT_TRUE(std::filesystem::exists(maps_.cache.path() / "maps" / "arkadia.jpg"));
}

TEST_F(MapsPageTest, StartsOnCalypsoAndServesANavigationWhileLoading) {
    MapsPage& page = make_page();
    // Whichever comes first, the list or the request, the id is shown once Calypso is in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.logic().picker_filled(); }, kWaitMs));
    EXPECT_EQ(picker_slug(), "calypso");
    // By now the planet may or may not have loaded. While it loads, the request has to wait as a
    // pending id; otherwise this block is skipped and the same request is made after the load.
    if (page.logic().loading()) {
        page.navigate_to_location("Calypso", Json(1004));
        EXPECT_EQ(page.logic().pending_location_id(), 1004);
    }
    wait_loaded("calypso");
    // Nothing is selected yet only when the block above was skipped, so both timings reach the
    // same end state.
    if (!page.canvas()->selected_id()) page.navigate_to_location("Calypso", Json(1004));
    EXPECT_EQ(page.canvas()->selected_id(), 1004);
    EXPECT_EQ(panel_title(), "Twin Peaks");

    // Header entries are no planets: choosing one changes nothing.
    page.picker()->setCurrentIndex(0);
    EXPECT_EQ(picker_slug(), "calypso");
    EXPECT_FALSE(page.logic().loading());
}

// Each fault gets a page of its own, which must show the notice and then recover through its retry
// button.
TEST_F(MapsPageTest, AFailedPlanetListEndsInAFailureThatRetries) {
    for (const auto& c : fake::page_fault_cases("GET", "/pub/planets")) {
        if (c.name == "hang") continue;  // the loader's test meets it, with a short time-out
        SCOPED_TRACE(c.name);
        // The previous round's retry fetched a good list. Without this the new page would get it
        // from the cache and never meet the fault.
        maps_.data_client->invalidate_cache();
        maps_.fake.clear_faults();
        maps_.fake.clear_requests();
        maps_.fake.add_fault(c.fault);
        MapsPage& page = make_page();
        ui::LoadFailureNotice* notice = page.logic().failure_notice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, kWaitMs));
        // Only the start is compared, as the message may carry more detail after it.
        EXPECT_TRUE(notice->message().startsWith(
            QString::fromStdString("Failed to load the planet list: " + c.shown)))
            << notice->message().toStdString();
        EXPECT_FALSE(page.loading_label()->isVisible());
        EXPECT_FALSE(page.logic().loading());
        // Without a list no planet is chosen, so no picture may be asked for.
        EXPECT_TRUE(maps_.fake.requests_to("GET", "/calypso.jpg").empty());

        // Cleared before the click, since the retry sends a new request that would meet the same
        // fault.
        maps_.fake.clear_faults();
        notice->retry_button()->click();
        wait_loaded("calypso");
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(page.picker()->currentText(), "Calypso");
    }
}

TEST_F(MapsPageTest, UnknownPlanetsAndIds) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    page.navigate_to_location("Calypso", Json(999999));
    EXPECT_FALSE(page.info_panel()->isVisible());
    EXPECT_FALSE(page.canvas()->selected_id());
    // Location 1004 does exist, so a page that turned the text into a number would open the panel
    // here.
    page.navigate_to_location("Calypso", Json("1004"));  // not an integer: finds nothing
    EXPECT_FALSE(page.info_panel()->isVisible());

    page.navigate_to_location("Planet Nowhere", Json(1001));
    EXPECT_EQ(picker_slug(), "calypso");
    EXPECT_FALSE(page.logic().loading());
    // An unknown planet leaves the shown one alone, but its id is kept for later.
    EXPECT_EQ(page.logic().pending_location_id(), 1001);
    // The waiting id is tried against the next planet accepted: Arkadia has no 1001.
    page.picker()->setCurrentIndex(page.picker()->findText("Arkadia"));
    wait_loaded("arkadia");
    // The id is dropped after one try even though it was not found, so it cannot select something
    // on a later planet.
    EXPECT_FALSE(page.logic().pending_location_id());
    EXPECT_FALSE(page.info_panel()->isVisible());
}

// The fixture's outpost "X" at (2.5, 3.5, altitude 0), with teleporters
// 999.6 m and exactly 1000 m away: what the page's panel rounds.
TEST_F(MapsPageTest, ThePanelRoundsTheServicesCoordinatesAndDistances) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    page.navigate_to_location("Calypso", Json(1007));
    ASSERT_TRUE(page.info_panel()->isVisible());
    EXPECT_EQ(panel_title(), "X");
    std::vector<QString> texts;
    for (const QLabel* label : page.info_panel()->findChildren<QLabel*>()) texts.push_back(label->text());
    // Both coordinates are halves and go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
    // Rounding halves up would give 3 and 4.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Long: 2   Lat: 4"), texts.end());
    std::vector<QString> distances;
    for (const QLabel* label : page.info_panel()->findChildren<QLabel*>(QStringLiteral("teleporterDistance")))
        distances.push_back(label->text());
    // Fatal, because the lines below index the list.
    ASSERT_EQ(distances.size(), 3u);
    // The unit is chosen from the unrounded distance: 999.6 is below 1000, so it stays in metres
    // and is then rounded to 1000. Exactly 1000 already counts as kilometres.
    EXPECT_EQ(distances[0], "1000 m");
    EXPECT_EQ(distances[1], "1.0 km");
    ASSERT_NE(page.info_panel()->copy_button(), nullptr);
    QTest::mouseClick(page.info_panel()->copy_button(), Qt::LeftButton);
    // The copied waypoint has the same rounded 2 and 4 as the label.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "/wp [Calypso, 2, 4, 100, X]");
}

TEST_F(MapsPageTest, StaleRepliesAreDropped) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    // Keeps the list itself, so the later comparison is of identity and not of equal content.
    const auto calypso_list = page.canvas()->locations();
    // The two picks follow each other without the event loop running between them, so Arkadia's
    // real reply cannot be handed over before Calypso is chosen again.
    page.picker()->setCurrentIndex(page.picker()->findText("Arkadia"));
    page.picker()->setCurrentIndex(page.picker()->findText("Calypso"));
    EXPECT_EQ(picker_slug(), "calypso");
    // Arkadia's reply after the user went back to Calypso: not drawn.
    auto arkadia = std::make_shared<const Json>(Json::array({{{"Id", 5001}, {"Name", "Arkadia Central"}}}));
    // The late reply is made by hand, so it surely arrives at the wrong moment and the test does
    // not hang on timing.
    page.logic().on_planet_data_ready("arkadia", {{"Name", "Arkadia"}}, QImage(8, 8, QImage::Format_RGB32),
                                      arkadia);
    // The very same list is still on the canvas, so the late reply replaced nothing.
    EXPECT_EQ(page.canvas()->locations(), calypso_list);
    // The loads started by the two picks may still be under way; what they bring must not put
    // Arkadia's records on the canvas either.
    wait_loaded("calypso");
    EXPECT_NE(page.canvas()->find_by_id(1001), nullptr);
    EXPECT_EQ(page.canvas()->find_by_id(5001), nullptr);
}

TEST_F(MapsPageTest, SearchRunsOncePerPauseAndFollowsThePlanet) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    // Loading a planet may already have run a search, so the test counts from here.
    const int before = page.logic().apply_search_count();
    type_search("atl");
    EXPECT_TRUE(page.clear_button()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dropdown()->isVisible(); }, kWaitMs));
    // Three key presses, one search: the run waits for the typing to pause.
    EXPECT_EQ(page.logic().apply_search_count(), before + 1);
    // Fatal, since the next line dereferences the result.
    ASSERT_NE(page.dropdown()->current_result(), nullptr);
    EXPECT_EQ((*page.dropdown()->current_result())["Name"], "Port Atlantis");
    // The dropdown sits under the top box, as wide as it.
    EXPECT_EQ(page.dropdown()->width(), page.top_box()->width());
    EXPECT_GT(page.dropdown()->y(), page.top_box()->geometry().bottom());

    // Another planet runs the same query on its own list.
    page.search_field()->setText("central");
    // Calypso has no hit for this query, which hides the dropdown. That makes its return below the
    // work of the new planet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.dropdown()->isVisible(); }, kWaitMs));
    page.picker()->setCurrentIndex(page.picker()->findText("Arkadia"));
    wait_loaded("arkadia");
    // No wait for the typing pause here: the search has already run on the new list when the load
    // is done.
    ASSERT_TRUE(page.dropdown()->isVisible());
    EXPECT_EQ((*page.dropdown()->current_result())["Id"], 5001);
}

TEST_F(MapsPageTest, SearchFieldKeys) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    // Down and Up do nothing while the dropdown is hidden.
    page.search_field()->setFocus();
    key(Qt::Key_Down);
    EXPECT_FALSE(page.canvas()->hovered_id());

    type_search("o");  // several hits
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dropdown()->isVisible(); }, kWaitMs));
    const int count = page.dropdown()->result_count();
    // With at least three hits, index 1 is neither end of the list, and the walk to the end has
    // somewhere to go.
    ASSERT_GE(count, 3);
    // Set up once the dropdown is open, so it counts the signals of the key presses below and not
    // those of the opening.
    QSignalSpy hovered(page.dropdown(), &ui::maps::SearchResultsList::result_hovered);
    struct Step {
        const char* what;
        Qt::Key key;
        int index;
        int signals_after;
    };
    // The steps build on each other and the signal counts are running totals. Up at index 0 moves
    // nothing and so sends nothing.
    const std::vector<Step> steps{
        {"up at the top stays", Qt::Key_Up, 0, 0},
        {"down moves", Qt::Key_Down, 1, 1},
        {"up moves back", Qt::Key_Up, 0, 2},
    };
    for (const Step& step : steps) {
        key(step.key);
        EXPECT_EQ(page.dropdown()->selected_index(), step.index) << step.what;
        EXPECT_EQ(hovered.size(), step.signals_after) << step.what;
    }
    // Two presses more than there are hits: the index must stop at count - 1 and not wrap round to
    // 0.
    for (int i = 0; i < count + 2; ++i) key(Qt::Key_Down);
    EXPECT_EQ(page.dropdown()->selected_index(), count - 1);
    const auto at_end = hovered.size();
    key(Qt::Key_Down);
    // A press that cannot move the highlight sends no signal, at the bottom as at the top.
    EXPECT_EQ(hovered.size(), at_end);
    // A copy, so the checks after Return compare with the hit as it was before the key.
    const Json last = *page.dropdown()->current_result();
    EXPECT_EQ(page.canvas()->hovered_id(), last["Id"].get<int64_t>());

    // Choosing a hit selects it on the map and opens the panel, but leaves the dropdown and the
    // focus as they are, so the user can go on to the next hit.
    key(Qt::Key_Return);
    EXPECT_EQ(page.canvas()->selected_id(), last["Id"].get<int64_t>());
    EXPECT_TRUE(page.info_panel()->isVisible());
    EXPECT_TRUE(page.dropdown()->isVisible());
    EXPECT_TRUE(page.search_field()->hasFocus());
    EXPECT_EQ(page.search_field()->text(), "o");  // Return is not typed into the field

    // Escape works in two stages. With text in the field it only clears the text, and the dropdown
    // follows after the search pause.
    key(Qt::Key_Escape);
    EXPECT_EQ(page.search_field()->text(), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page.dropdown()->isVisible(); }, kWaitMs));
    type_search("a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dropdown()->isVisible(); }, kWaitMs));
    // Emptied in code while the dropdown is still open, so the next Escape meets an empty field.
    // It then closes the dropdown at once, without the pause, and gives up the focus.
    page.search_field()->clear();
    key(Qt::Key_Escape);
    EXPECT_FALSE(page.dropdown()->isVisible());
    EXPECT_FALSE(page.search_field()->hasFocus());

    // Typing sets the focus again after Escape took it away, and the click on the clear button
    // must keep it.
    type_search("x");
    QTest::mouseClick(page.clear_button(), Qt::LeftButton);
    EXPECT_EQ(page.search_field()->text(), "");
    EXPECT_TRUE(page.search_field()->hasFocus());
    EXPECT_FALSE(page.clear_button()->isVisible());
}

TEST_F(MapsPageTest, CanvasPanelAndDropdownWorkTogether) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    page.navigate_to_location("Calypso", Json(1004));
    ASSERT_TRUE(page.info_panel()->isVisible());

    // Hovering a closest-teleporter row hovers it and pans there; leaving
    // hovers nothing and pans back to the selected location.
    const auto settled = [&] {
        return QTest::qWaitFor([&] { return !page.canvas()->animating(); }, kWaitMs);
    };
    ASSERT_TRUE(settled());
    // Read only after the first pan has settled, as the mark for both distances below.
    const QPointF at_selection = page.canvas()->center();
    emit page.info_panel()->teleporter_hovered(*page.canvas()->find_by_id(1001));
    EXPECT_EQ(page.canvas()->hovered_id(), 1001);
    ASSERT_TRUE(settled());
    EXPECT_GT(QLineF(page.canvas()->center(), at_selection).length(), 1.0);
    // A null record is how the panel says that the mouse has left the row.
    emit page.info_panel()->teleporter_hovered(Json());
    EXPECT_FALSE(page.canvas()->hovered_id());
    ASSERT_TRUE(settled());
    // A tolerance and not equality, as the pan back works in floating point.
    EXPECT_LT(QLineF(page.canvas()->center(), at_selection).length(), 0.5);

    // Canvas hover moves the dropdown's highlight without a signal.
    type_search("o");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.dropdown()->isVisible(); }, kWaitMs));
    QSignalSpy hovered(page.dropdown(), &ui::maps::SearchResultsList::result_hovered);
    const auto count = page.dropdown()->result_count();
    ASSERT_GE(count, 3);
    // The third hit, found by id in the dropdown.
    page.dropdown()->select_index(2);
    const Json third = *page.dropdown()->current_result();
    // Index 2 was chosen only to learn which record it holds. The highlight goes back to 0 so that
    // the hover below has something to move.
    page.dropdown()->select_index(0);
    // Forgets anything select_index() may have sent, so the final count covers the canvas hovers
    // alone.
    hovered.clear();
    emit page.canvas()->location_hovered(third);
    EXPECT_EQ(page.dropdown()->selected_index(), 2);
    emit page.canvas()->location_hovered(Json());
    // With nothing hovered on the canvas no row is highlighted, not even the first.
    EXPECT_EQ(page.dropdown()->selected_index(), -1);
    EXPECT_EQ(hovered.size(), 0);

    // A click on empty map closes the panel and clears the selection.
    emit page.canvas()->location_clicked(Json());
    // One click on empty map must reset three places that each keep the selection: the panel, the
    // canvas and the page's logic.
    EXPECT_FALSE(page.info_panel()->isVisible());
    EXPECT_FALSE(page.canvas()->selected_id());
    EXPECT_FALSE(page.logic().selected_location());
}

TEST_F(MapsPageTest, MobAreaPanelFromTheService) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    page.navigate_to_location("Calypso", Json(3002));  // Kerberos: density 4, shared, no event, notes
    ASSERT_TRUE(page.info_panel()->isVisible());
    std::vector<QString> texts;
    for (const QLabel* label : page.info_panel()->findChildren<QLabel*>()) {
        // The notes come from the service and contain markup. As plain text they are shown letter
        // for letter, so the tags are not applied and the link is not active.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        texts.push_back(label->text());
    }
    for (const QString wanted : {"Density", "4", "Shared", "Yes", "Event", "No", "MOB AREA",
                                 "<i>Spawns</i> after <a href=\"https://x.invalid\">storms</a>"}) {
        // The labels are searched as a whole and not by position, so the order of the rows is
        // free.
        EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted.toStdString();
    }
}

TEST_F(MapsPageTest, MobLinksOpenTheCreaturePage) {
    MapsPage& page = make_page();
    wait_loaded("calypso");
    emit page.info_panel()->mob_clicked("Atrox Young");
    ASSERT_EQ(opener_.opened().size(), 1u);
    // The name is put in lower case and loses its space: "Atrox Young" becomes "atroxyoung".
    EXPECT_EQ(opener_.opened()[0], site_base_url(maps_.config) + "/information/mobs/atroxyoung");
    maps_.config.set_vardant_base_url("");
    emit page.info_panel()->mob_clicked("Atrox");
    // The count is still that of the first click, so the second opened nothing. It also shows that
    // the address is read from the config at the click and not kept from the page's start.
    EXPECT_EQ(opener_.opened().size(), 1u);
}

}  // namespace
}  // namespace vardant::test
