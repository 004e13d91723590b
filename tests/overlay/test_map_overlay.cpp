// The map overlay offscreen without a manager, on the maps fixtures of the
// in-process fake: its sizes and the saved step, minify by title-bar click
// against a drag, the info window's place, opening at a location, mob links
// the hand-over to the Maps tab and the close toggle.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/widgets/map_canvas.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/scoped_home.h"
#include "tests/support/ui/recording_navigation.h"
#include "tests/support/ui/window_harness.h"
#include "tests/ui/maps/maps_service.h"

namespace vardant::test {
namespace {

using overlay::MapOverlay;
using test::FakeConfigFileOps;

// Drives a real map overlay with synthetic mouse events and emitted signals, and checks its
// geometry, its state and what it writes or hands on. The fixture supplies the config, data client
// and URL opener; make() stores a size step and builds the overlay into map_, which wait_loaded()
// and title_click() then use, so those two need an overlay first. Map data arrives asynchronously,
// which is why tests wait for a loaded map or a shown info window before judging places. Sizes and
// titles change at once and are checked directly.
class MapOverlayTest : public ::testing::Test {
protected:
    MapOverlayTest() {
        log::init(true);
        config_.set_map_overlay_position({100, 100});
    }
    // The overlay was given the config, the data client and the opener from this fixture, so it
    // goes first, while they are all still there.
    ~MapOverlayTest() override { map_.reset(); }
    // A second call replaces map_: the new overlay is built first, then the old one is destroyed.
    // A reference from an earlier call must not be used after that.
    MapOverlay& make(int size_step = 1, ui::Navigation* navigation = nullptr) {
        // The step goes into the config before construction because the arguments carry no size of
        // their own.
        config_.set_map_overlay_size(size_step);
        map_ = std::make_unique<MapOverlay>(overlay::MapOverlayArgs{.config = config_,
                                                                    .config_path = config_path_,
                                                                    .data_client = maps_.data_client,
                                                                    .manager = nullptr,
                                                                    .url_opener = opener_,
                                                                    .navigation = navigation});
        return *map_;
    }
    // ASSERT_TRUE needs a function returning void, and a timeout here only leaves this helper: the
    // calling test records the failure and carries on.
    void wait_loaded(const std::string& slug) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // The three conditions belong together: the right planet is current, its load has
                // ended, and the canvas has been given the locations.
                return map_->logic().current_slug() == slug && !map_->logic().loading() &&
                       map_->canvas()->locations() != nullptr;
            },
            kWaitMs));
    }
    // The step as the settings file holds it, read back from disk.
    int saved_size() const {
        // Parsing throws when the file is missing or empty, and at() throws when the key is
        // absent, so a save must have come before this call.
        std::ifstream file(config_path_);
        return Json::parse(file).at("map_overlay_size").get<int>();
    }
    // Both points are in the overlay's own coordinates and no move event is sent in between, so
    // click or drag is decided by press and release alone. The default offset releases on the
    // spot.
    void title_click(QPoint at, QPoint release_offset = {}) {
        QTest::mousePress(map_.get(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(map_.get(), Qt::LeftButton, {}, at + release_offset);
    }

    // Members are built in this order and destroyed in reverse, so home_ is in place before the
    // services are created and outlasts them.
    ScopedHome home_{"vardant-map-overlay"};
    MapsService maps_;
    // A reference into maps_, as the path below is derived from its cache folder; both need maps_
    // declared before them.
    AppConfig& config_ = maps_.config;
    std::filesystem::path config_path_ = maps_.cache.path() / "config.json";
    platform::RecordingUrlOpener opener_;
    std::unique_ptr<MapOverlay> map_;
};

TEST_F(MapOverlayTest, SizesAndTheSavedStep) {
    struct Case {
        int setting;
        QSize window;
    };
    // Steps outside 0 to 2 fall to the nearest end: 7 gives the 920 x 668 of step 2, and -3 gives
    // the 480 x 408 of step 0.
    for (const Case& c : std::vector<Case>{
             {0, {480, 408}}, {1, {680, 528}}, {2, {920, 668}}, {7, {920, 668}}, {-3, {480, 408}}}) {
        EXPECT_EQ(make(c.setting).size(), c.window) << c.setting;
    }
    // Starts at the largest step so that the click on the smallest is a real change. The file is
    // read straight after the click, so the save must be finished when the click returns.
    MapOverlay& map = make(2);
    map.set_wants_visible(true);
    QTest::mouseClick(map.size_button(0), Qt::LeftButton);
    EXPECT_EQ(map.size(), QSize(480, 408));
    EXPECT_EQ(saved_size(), 0);
    // A size chosen while minified is stored and taken by the window at once;
    // the body stays hidden until the next title-bar click.
    title_click(QPoint(200, 12));
    ASSERT_TRUE(map.minified());
    // Minifying keeps the width of the current step and leaves only the 24 px of the title bar.
    EXPECT_EQ(map.size(), QSize(480, 24));
    QTest::mouseClick(map.size_button(2), Qt::LeftButton);
    EXPECT_EQ(saved_size(), 2);
    EXPECT_EQ(map.size(), QSize(920, 668));
    EXPECT_TRUE(map.minified());
    EXPECT_TRUE(map.body()->isHidden());
    // With the body hidden in a window 668 px high, the title bar must still sit at the top and
    // not drift into the free space.
    EXPECT_EQ(map.title_bar()->y(), 0);
    title_click(QPoint(200, 12));
    EXPECT_FALSE(map.minified());
    EXPECT_FALSE(map.body()->isHidden());
    // Expanding brings back the size chosen while minified, not the 480 x 408 from before.
    EXPECT_EQ(map.size(), QSize(920, 668));
}

TEST_F(MapOverlayTest, TitleBarClicksMinifyAndDragsDoNot) {
    MapOverlay& map = make(1);
    map.set_wants_visible(true);
    wait_loaded("calypso");
    // Navigation takes the planet's display name, while wait_loaded() compares the lower-case
    // slug.
    map.navigate_to_location("Calypso", 1004);
    ASSERT_TRUE(map.info_showing());
    // info_showing() is already true after the call, but the separate info window may become
    // visible later, so its visibility is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.info_wrapper()->isVisible(); }, kWaitMs));

    title_click(QPoint(200, 12));
    EXPECT_TRUE(map.minified());
    EXPECT_EQ(map.height(), 24);
    EXPECT_FALSE(map.info_wrapper()->isVisible());
    // Minifying hides the info window without closing it. The kept state is what lets the next
    // click show it again with no new navigation.
    EXPECT_TRUE(map.info_showing());

    title_click(QPoint(200, 12), QPoint(3, 1));  // 4 px: still a click
    EXPECT_FALSE(map.minified());
    EXPECT_EQ(map.height(), 528);
    EXPECT_TRUE(map.info_wrapper()->isVisible());

    // The overlay is expanded at this point, so a release taken for a click would minify it. That
    // is how the drag, and the press below the bar after it, are told from clicks.
    title_click(QPoint(200, 12), QPoint(5, 0));  // 5 px: a drag
    EXPECT_FALSE(map.minified());
    title_click(QPoint(200, 30));  // below the title bar
    EXPECT_FALSE(map.minified());
}

TEST_F(MapOverlayTest, EveryTitleBarPressAndReleaseSavesThePlaceOnce) {
    FakeConfigFileOps ops;
    // Built by hand because make() has no parameter for the file operations. Saves then go through
    // ops, whose journal can be counted.
    map_ = std::make_unique<MapOverlay>(overlay::MapOverlayArgs{.config = config_,
                                                                .config_path = config_path_,
                                                                .data_client = nullptr,
                                                                .manager = nullptr,
                                                                .url_opener = opener_,
                                                                .file_ops = &ops});
    map_->set_wants_visible(true);
    // Counts the writes since the start, so the numbers in the table are running totals and a step
    // that saves nothing repeats the number before it.
    const auto saves = [&] {
        const auto journal = ops.journal();
        return std::count(journal.begin(), journal.end(), "write");
    };
    struct Step {
        const char* what;
        QPoint press;
        QPoint release_offset;
        long saves_after;
    };
    // The first click minifies and the second expands, so the drag and the last press meet a full
    // window. The press at y 24 still counts as on the bar, the one at y 30 does not.
    const std::vector<Step> steps{
        {"a click on the title bar", {200, 12}, {}, 1},
        {"a click on the minified bar", {200, 12}, {}, 2},
        {"a drag of 20 px", {200, 24}, {20, 0}, 3},
        {"a press below the title bar", {200, 30}, {}, 3},
    };
    // The count is taken after press and release together, so a save on both would show up as two.
    for (const Step& step : steps) {
        title_click(step.press, step.release_offset);
        EXPECT_EQ(saves(), step.saves_after) << step.what;
    }
    // Two clicks cancel out, and neither the drag nor the press below the bar may toggle the
    // state.
    EXPECT_FALSE(map_->minified());
}

// In every size the info window sits inside the map's top right corner,
// within the overlay's frame and clear of the search box, and follows moves.
TEST_F(MapOverlayTest, InfoWindowPlacement) {
    for (const int size : {0, 1, 2}) {
        SCOPED_TRACE(size);
        MapOverlay& map = make(size);
        map.set_wants_visible(true);
        wait_loaded("calypso");
        map.navigate_to_location("Calypso", 1004);
        ASSERT_TRUE(QTest::qWaitFor([&] { return map.info_wrapper()->isVisible(); }, kWaitMs));
        // The info window is placed in screen coordinates, so the map area's origin is mapped to
        // the screen first. At step 1 with the overlay at 100,100 the 652 px wide area starts at
        // 128,124: the info window's left edge is 128 + 652 - 8 minus its width, and its top is
        // 124 + 8 = 132.
        const auto in_corner = [&] {
            const QPoint area = map.map_area()->mapToGlobal(QPoint(0, 0));
            return map.info_wrapper()->pos() ==
                   area + QPoint(map.map_area()->width() - map.info_wrapper()->width() - 8, 8);
        };
        // The second place makes the overlay move while the info window is open. The wait allows
        // the info window to follow a little later.
        for (const QPoint place : {QPoint(100, 100), QPoint(300, 150)}) {
            map.move(place);
            EXPECT_TRUE(QTest::qWaitFor(in_corner, kWaitMs))
                << map.info_wrapper()->pos().x() << "," << map.info_wrapper()->pos().y();
        }
        EXPECT_TRUE(map.frameGeometry().contains(map.info_wrapper()->frameGeometry()));
        // 16 is the 8 px margin above and the same below, so a tall panel has to be limited to the
        // map area.
        EXPECT_LE(map.info_wrapper()->height(), map.map_area()->height() - 16);
        // Mapped to the screen because the info window's frame is given there too; two local
        // rectangles could not be compared.
        const QRect search_box(map.top_box()->mapToGlobal(QPoint(0, 0)), map.top_box()->size());
        EXPECT_FALSE(search_box.intersects(map.info_wrapper()->frameGeometry()));
    }
}

TEST_F(MapOverlayTest, OpenAtLocationExpandsAndShowsIt) {
    MapOverlay& map = make(1);
    map.set_wants_visible(true);
    title_click(QPoint(200, 12));
    ASSERT_TRUE(map.minified());
    // Hidden while minified, so the call below has to undo both states by itself.
    map.set_wants_visible(false);
    map.open_at_location("Calypso", 1002);
    EXPECT_FALSE(map.minified());
    EXPECT_TRUE(map.isVisible());
    // No wait_loaded() came before, so the request must survive until the planet's data is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.info_showing(); }, kWaitMs));
    // The name is outside text and shows literally.
    EXPECT_EQ(map.title_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(map.title_label()->text(), "Map - <b>x</b><img src=\"/etc/hostname\">");
    EXPECT_EQ(map.canvas()->selected_id(), 1002);

    // Emits the panel's signal directly instead of looking for its button. Closing also has to
    // take the location's name off the title.
    emit map.info_wrapper()->panel()->close_clicked();
    EXPECT_EQ(map.title_label()->text(), "Map");
    EXPECT_FALSE(map.info_wrapper()->isVisible());
}

TEST_F(MapOverlayTest, MobLinksGoThroughTheDoorOrToTheBrowser) {
    // Without a navigation target a mob link becomes a web address, with the name in lower case:
    // Atrox ends in /mobs/atrox.
    MapOverlay& map = make(1);
    emit map.info_wrapper()->panel()->mob_clicked("Atrox");
    ASSERT_EQ(opener_.opened().size(), 1u);
    EXPECT_EQ(opener_.opened()[0], site_base_url(config_) + "/information/mobs/atrox");
    RecordingNavigation door;
    // This destroys the first overlay, so map must not be used from here on.
    MapOverlay& with_door = make(1, &door);
    emit with_door.info_wrapper()->panel()->mob_clicked("Atrox");
    // Still the one address from before: with a navigation target the link must not open the
    // browser as well.
    EXPECT_EQ(opener_.opened().size(), 1u);
    ASSERT_EQ(door.entities.size(), 1u);
    EXPECT_EQ(door.entities[0], (Json{{"Name", "Atrox"}, {"Type", "Mob"}}));
}

// The Maps tab as other views reach it: it records what they ask of it.
class RecordingMapsPage : public FakePage, public ui::MapsNavigation {
public:
    RecordingMapsPage(std::shared_ptr<Journal> journal, QWidget* parent)
        : FakePage("maps", std::move(journal), parent) {}
    // The id is written as JSON, so the number 1002 appears bare while a text id would appear in
    // quotes.
    void navigate_to_location(const QString& planet_name, const Json& location_id) override {
        note("navigate_to_location(" + planet_name.toStdString() + ", " + location_id.dump() + ")");
    }
};

TEST_F(MapOverlayTest, OpenInMapsTabHandsTheLocationToTheWindowsMapsPage) {
    WindowHarness harness;
    ui::UiWiring wiring = fake_page_wiring(harness.journal);
    // Replaces just the Maps entry of the fake pages, since the window needs a page there that
    // implements MapsNavigation.
    wiring.pages[ui::PAGE_MAPS] = [journal = harness.journal](const ui::PageContext&,
                                                              QWidget* parent) -> QWidget* {
        return new RecordingMapsPage(journal, parent);
    };
    ui::MainWindow& window = harness.make_window(std::move(wiring));
    ASSERT_TRUE(harness.show_window());
    // The window must start on another tab, or the switch checked below would prove nothing.
    ASSERT_NE(window.pages_->currentIndex(), ui::PAGE_MAPS);

    MapOverlay& map = make(1, &window);
    map.move(140, 110);
    map.open_at_location("Calypso", 1002);
    ASSERT_TRUE(QTest::qWaitFor([&] { return map.info_showing(); }, kWaitMs));
    // Place and title are taken before the click and compared after it, to show that handing over
    // leaves the overlay alone.
    const QRect place = map.geometry();
    const QString title = map.title_label()->text();

    map.open_in_maps_button()->click();
    EXPECT_EQ(window.sidebar_->active_index(), ui::PAGE_MAPS);
    EXPECT_EQ(window.pages_->currentIndex(), ui::PAGE_MAPS);
    EXPECT_NE(dynamic_cast<RecordingMapsPage*>(window.pages_->currentWidget()), nullptr);
    // The last call in the journal must be the navigation, carrying the planet and id the overlay
    // was opened with.
    EXPECT_EQ(harness.journal->ending_with(")").back(), "maps.navigate_to_location(Calypso, 1002)");
    // The overlay stays as it was.
    EXPECT_TRUE(map.isVisible());
    EXPECT_EQ(map.geometry(), place);
    EXPECT_EQ(map.title_label()->text(), title);
    EXPECT_EQ(map.canvas()->selected_id(), 1002);
    EXPECT_TRUE(map.info_showing());
}

TEST_F(MapOverlayTest, ToggleKeepsTheSameWindow) {
    MapOverlay& map = make(1);
    map.move(150, 120);
    map.toggle_visibility();
    EXPECT_TRUE(map.isVisible());
    EXPECT_TRUE(map.wants_visible());
    // Taken after the first show, so the comparison after hiding and showing again is between two
    // places the window really had.
    const QPoint place = map.pos();
    map.toggle_visibility();
    EXPECT_FALSE(map.isVisible());
    EXPECT_FALSE(map.wants_visible());
    map.toggle_visibility();
    EXPECT_TRUE(map.isVisible());
    EXPECT_EQ(map.pos(), place);
    EXPECT_EQ(map.size(), QSize(680, 528));
    EXPECT_EQ(map.windowTitle(), "Vardant Map");
    EXPECT_EQ(map.info_wrapper()->windowTitle(), "Vardant Map Info");
}

}  // namespace
}  // namespace vardant::test
