// The base window: its place at construction, dragging with snapping and
// clamping, saving on release, and its wish to be visible.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

#include "client/core/logger.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/search_overlay.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/fake_config_file_ops.h"
#include "tests/support/log_capture.h"

namespace vardant::overlay {
namespace {

using platform::InFront;
using test::FakeConfigFileOps;
using test::game_view;

// Sends the event straight to the widget, without hit testing, so it also reaches a hidden or
// off-screen window. The local position is worked out from the window's place at the time of the
// call. "button" is the one that caused the event and "held" those still down after it, hence
// NoButton on a release.
void mouse(QWidget& widget, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(global - widget.pos()), QPointF(global), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// One move is enough: the window must follow the distance from the press to the current point, not
// count steps.
void drag(QWidget& widget, QPoint from, QPoint to) {
    mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The fake notes its file operations in a journal; a "write" entry stands for one save of the
// config.
std::size_t saves(const FakeConfigFileOps& ops) {
    const auto journal = ops.journal();
    return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), "write"));
}

// The rig supplies the config, a temporary folder and a manager whose polls decide whether the
// game is in view. Overlays made with &ops save through the fake, so their writes can be counted.
class OverlayWidgetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(true); }
    test::OverlayRig rig;
    FakeConfigFileOps ops;
};

TEST_F(OverlayWidgetTest, PlacedAtTheStoredPositionClampedWithItsOwnSize) {
    // A left monitor removed: the saved x lies left of every screen. Each
    // overlay sizes itself after the base placed it, narrower than the base's
    // first width, and must still keep 50 px on the screen.
    const auto path = rig.folder.path() / "config.json";
    // The collaborators are null because the test looks just at placing and showing. No manager is
    // passed either, so the wish to be visible takes effect at once.
    const auto search = [&] {
        return std::make_unique<SearchOverlayWidget>(SearchOverlayArgs{
            rig.config, path, nullptr, nullptr, [](const std::string&) { return Json::array(); }});
    };
    const auto notifications = [&] {
        return std::make_unique<NotificationsOverlay>(
            NotificationsOverlayArgs{rig.config, path, nullptr, nullptr, nullptr, nullptr, nullptr});
    };
    struct Case {
        const char* key;
        std::function<std::unique_ptr<OverlayWidget>()> make;
        int width;
    };
    const Case cases[] = {{"search_overlay_position", search, SEARCH_WIDTH},
                          {"notifications_overlay_position", notifications, NOTIFICATIONS_WIDTH}};
    for (const Case& c : cases) {
        rig.config.set_position(c.key, {-5000, 100});
        const std::unique_ptr<OverlayWidget> overlay = c.make();
        overlay->set_wants_visible(true);
        ASSERT_TRUE(overlay->isVisible()) << c.key;
        EXPECT_EQ(overlay->width(), c.width) << c.key;
        // The right edge must end 50 px inside the screen, so x is 50 minus the final width.
        // Clamping with the base's wider first width would leave less than 50 px, or nothing, in
        // view.
        EXPECT_EQ(overlay->geometry(), QRect(50 - c.width, 100, c.width, overlay->height())) << c.key;
    }

    rig.config.set_detail_overlay_position({-5000, -5000});
    OverlayWidget off_screen({rig.config, path, "detail_overlay_position"});
    off_screen.resize(300, 200);
    off_screen.show();
    // 50 - 300 = -250. Vertically the limit is the top edge itself, so y becomes 0 and not a
    // negative value.
    EXPECT_EQ(off_screen.pos(), QPoint(-250, 0)) << "a resize keeps 50 px on the screen too";

    rig.config.set_map_overlay_position({321, 123});
    OverlayWidget stored({rig.config, path, "map_overlay_position"});
    EXPECT_EQ(stored.pos(), QPoint(321, 123));

    // This key holds a number and not a pair of coordinates, so the position falls back to (50,
    // 50).
    OverlayWidget no_pair_key({rig.config, path, "overlay_opacity"});
    EXPECT_EQ(no_pair_key.pos(), QPoint(50, 50));
    EXPECT_FALSE(no_pair_key.isVisible());
    EXPECT_NEAR(no_pair_key.windowOpacity(), 0.85, 1.0 / 255);  // kept in 8 bits
    EXPECT_TRUE(no_pair_key.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(no_pair_key.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(OverlayWidgetTest, DragSnapsToAVisibleOverlayAndSavesOnce) {
    rig.config.set_search_overlay_position({100, 100});
    rig.config.set_map_overlay_position({900, 600});
    auto target = rig.make_overlay("search_overlay_position");
    auto dragged = rig.make_overlay("map_overlay_position", &ops);
    // The game has to be in view first; otherwise the wishes below would show nothing, and
    // snapping looks for a visible target.
    rig.poll(game_view(InFront::game));
    target->set_wants_visible(true);
    dragged->set_wants_visible(true);
    ASSERT_EQ(target->frameGeometry(), QRect(100, 100, 300, 200));

    // Grabbed 10 px inside; dropped so its top-left would be (405, 110).
    drag(*dragged, QPoint(910, 610), QPoint(415, 120));
    // The target covers x 100 to 399, since QRect::right() is left + width - 1. From 405 the left
    // edge snaps 6 px to 399, and from 110 the top snaps 10 px to the target's top at 100.
    EXPECT_EQ(dragged->pos(), QPoint(399, 100));
    EXPECT_EQ(saves(ops), 1u);
    EXPECT_EQ(rig.config.map_overlay_position(), (config_types::IntPair{399, 100}));
}

TEST_F(OverlayWidgetTest, DragIsClampedAfterSnapping) {
    auto dragged = rig.make_overlay("map_overlay_position", &ops);
    drag(*dragged, QPoint(60, 60), QPoint(-4000, -4000));
    // The rig's overlay is 300 wide, so the drop far off the top-left ends at 50 - 300 = -250 and
    // at the top edge.
    EXPECT_EQ(dragged->pos(), QPoint(-250, 0));
}

TEST_F(OverlayWidgetTest, ClicksSaveOnlyForTheLeftButton) {
    auto overlay = rig.make_overlay("map_overlay_position", &ops);
    const QPoint before = overlay->pos();
    const QPoint inside = before + QPoint(5, 5);
    // Press, move and release with another button must neither start a drag nor reach the file.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        mouse(*overlay, QEvent::MouseButtonPress, inside, button, button);
        mouse(*overlay, QEvent::MouseMove, inside + QPoint(40, 40), Qt::NoButton, button);
        mouse(*overlay, QEvent::MouseButtonRelease, inside + QPoint(40, 40), button, Qt::NoButton);
    }
    EXPECT_EQ(saves(ops), 0u);
    EXPECT_EQ(overlay->pos(), before);

    mouse(*overlay, QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    mouse(*overlay, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(saves(ops), 1u) << "a click without moving still writes the file";
    // The first release used up the recorded press, so a second one has nothing to finish and must
    // not save again.
    mouse(*overlay, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(saves(ops), 1u) << "a release without a recorded press";
}

TEST_F(OverlayWidgetTest, AFailedSaveIsLoggedAndThePositionKept) {
    FakeConfigFileOps failing(FakeConfigFileOps::Failure::write);
    auto overlay = rig.make_overlay("map_overlay_position", &failing);
    // The capture has to exist before the drag, as the failure is logged during the release.
    test::LogCapture logs;
    drag(*overlay, QPoint(110, 110), QPoint(510, 410));
    // Pressed at (110, 110) on a window at (100, 100), so the grab offset is 10 and the drop at
    // (510, 410) gives (500, 400). The failed write undoes neither the window's place nor the
    // config's value in memory.
    EXPECT_EQ(overlay->pos(), QPoint(500, 400));
    EXPECT_EQ(rig.config.map_overlay_position(), (config_types::IntPair{500, 400}));
    EXPECT_TRUE(logs.find_containing("[Vardant.Config] Failed to save config: ").has_value());
}

TEST_F(OverlayWidgetTest, WheelEventsStopHere) {
    auto overlay = rig.make_overlay();
    QWheelEvent wheel(QPointF(5, 5), QPointF(55, 55), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // A new event starts out accepted. Without this the check would pass even if the overlay left
    // the event alone.
    wheel.ignore();
    QCoreApplication::sendEvent(overlay.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
}

TEST_F(OverlayWidgetTest, TheWishShowsOnlyWhileTheGameIsInView) {
    auto overlay = rig.make_overlay();
    overlay->set_wants_visible(true);
    // The rig hasn't polled yet, so the game counts as out of view. The wish is remembered and
    // fulfilled by the poll below, with no second call.
    EXPECT_FALSE(overlay->isVisible()) << "out of view";
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(overlay->isVisible()) << "shown when the game comes into view";
    overlay->set_wants_visible(false);
    EXPECT_FALSE(overlay->isVisible());
    overlay->set_wants_visible(true);
    EXPECT_TRUE(overlay->isVisible()) << "in view: at once";

    // The manager is left out of the arguments, so no game visibility holds the window back.
    OverlayWidget alone({rig.config, rig.folder.path() / "config.json", "map_overlay_position"});
    alone.set_wants_visible(true);
    EXPECT_TRUE(alone.isVisible()) << "without a manager: at once";
}

}  // namespace
}  // namespace vardant::overlay
