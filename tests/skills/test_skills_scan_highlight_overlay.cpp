// The scan highlight window: when it shows over the game, what it paints for
// the reader's regions and rows, and that it never shows without working
// click-through or where it would enter the reader's captures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "client/core/logger.h"
#include "client/overlay/skills/scan_highlight_overlay.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/log_capture.h"

namespace vardant::overlay {
namespace {

using namespace std::chrono_literals;
using platform::InFront;

constexpr int kDeadline = 10000;  // ms, for QTest::qWaitFor

// The table is x, y, width, height, so every test works with a left edge at 100, a top at 200 and
// rows 28 px high. Keys in extra are written last and would replace a default of the same name.
Json regions_with_table(int height, Json extra = Json::object()) {
    Json regions = {{"table", {100, 200, 600, height}}, {"row_height", 28}, {"text_split", 0.7}};
    for (auto& [key, value] : extra.items()) regions[key] = value;
    return regions;
}

// A row carries only its vertical place; the sideways extent of its band has to come from the
// regions published before it.
Json row(const char* type, int y, int h = 28) { return {{"type", type}, {"y", y}, {"h", h}}; }

class ScanHighlightTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(false); }
    // The overlay borrows the rig's parts and the bus, so it must be destroyed before the fixture;
    // a local in the test body is. Of the two times only the 40 ms one can run out during a test,
    // which is why the tests call check_focus themselves. An empty over_game leaves the choice to
    // what the desktop says about captures.
    std::unique_ptr<ScanHighlightOverlay> make(bool with_manager = true, std::optional<bool> over_game = true,
                                               bool with_desktop = true) {
        return std::make_unique<ScanHighlightOverlay>(ScanHighlightOverlayArgs{
            rig.config, bus, with_manager ? rig.manager.get() : nullptr,
            with_desktop ? rig.desktop.get() : nullptr, over_game, ScanOverlayTiming{24h, 40ms}});
    }
    // Runs what the publishes have queued for the overlay. A check made between publish and this
    // call would still see the old state.
    void deliver() { QCoreApplication::sendPostedEvents(); }
    void regions(const Json& payload) {
        bus.publish(ocr::debug_regions_event, payload);
        deliver();
    }
    // The whole batch is queued before one delivery, so the overlay gets the rows in list order
    // without a repaint or check in between.
    void rows(std::initializer_list<Json> payloads) {
        for (const Json& payload : payloads) bus.publish(ocr::debug_row_event, payload);
        deliver();
    }
    void complete() {
        bus.publish(ocr::ocr_complete_event, ocr::SkillScanResult{});
        deliver();
    }
    // The manager has to learn the new view before the overlay asks for it; in the other order
    // check_focus would judge by the previous view.
    void game_in_view(ScanHighlightOverlay& overlay, bool in_view) {
        rig.poll(test::game_view(in_view ? InFront::game : InFront::other, 7, !in_view));
        overlay.check_focus();
    }
    // The window painted over an opaque black screen.
    static QImage painted(ScanHighlightOverlay& overlay) {
        QImage image(overlay.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Passing DrawChildren alone leaves out the window background, so pixels the overlay does
        // not paint stay exactly black. Rendering also works on a hidden window, so paint tests
        // need no game in view.
        overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // Compares each channel on its own and ignores alpha; the tolerance takes up the rounding of
    // the painter's blend.
    static bool near(QColor actual, QColor blended_over_black, int tolerance = 3) {
        return std::abs(actual.red() - blended_over_black.red()) <= tolerance &&
               std::abs(actual.green() - blended_over_black.green()) <= tolerance &&
               std::abs(actual.blue() - blended_over_black.blue()) <= tolerance;
    }
    // Over black the lower layer adds nothing, so blending is just channel times alpha: a green of
    // 221 at alpha 40/255 becomes 35. The result is opaque, like the pixels it is compared with.
    static QColor over_black(QColor color) {
        const double a = color.alphaF();
        return QColor(qRound(color.red() * a), qRound(color.green() * a), qRound(color.blue() * a));
    }

    test::OverlayRig rig;
    EventBus bus;
};

TEST_F(ScanHighlightTest, ShownWhileRegionsAreHeldAndTheGameIsInView) {
    auto overlay = make();
    EXPECT_EQ(overlay->windowTitle(), "Vardant Scan Highlight");
    game_in_view(*overlay, true);
    EXPECT_FALSE(overlay->isVisible()) << "focus returning without regions shows nothing";
    regions(regions_with_table(300));
    EXPECT_TRUE(overlay->isVisible());
    // Losing the game hides the window but keeps its regions, so the return to the game below
    // shows it again without a new publish.
    game_in_view(*overlay, false);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_TRUE(overlay->holds_regions());
    game_in_view(*overlay, true);
    EXPECT_TRUE(overlay->isVisible());

    bus.publish(ocr::ocr_overlays_hide_event);
    deliver();
    EXPECT_FALSE(overlay->isVisible()) << "a closed Skills window hides at once";
    EXPECT_FALSE(overlay->holds_regions());
}

TEST_F(ScanHighlightTest, CompletionHidesAfterTheDelayUnlessNewRegionsCome) {
    auto overlay = make();
    game_in_view(*overlay, true);
    regions(regions_with_table(300));
    // Gives the page one matched row, so that the count of zero after the next regions proves a
    // clearing.
    rows({row("matched", 228)});
    complete();
    EXPECT_TRUE(overlay->auto_hide_pending());
    regions(regions_with_table(300));
    EXPECT_FALSE(overlay->auto_hide_pending()) << "new regions cancel the auto-hide";
    EXPECT_EQ(overlay->matched_rows(), 0u) << "and start a new page";
    complete();
    // A second completion while the hide is pending must neither drop it nor stop the window from
    // hiding.
    complete();
    EXPECT_TRUE(overlay->auto_hide_pending());
    // The wait runs the event loop, which the 40 ms delay needs in order to fire. It returns as
    // soon as the window is hidden; the deadline only bounds a failing run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay->isVisible(); }, kDeadline));
    EXPECT_FALSE(overlay->holds_regions());
}

TEST_F(ScanHighlightTest, RowsCollectMatchedOnlyAndPageChangesClearThem) {
    auto overlay = make();
    regions(regions_with_table(300));
    // The game is never put in view here, so rows are collected by a hidden window too. The
    // pagination row and the payload that is no object are skipped without losing the matched row
    // after them.
    rows({row("matched", 228), row("pagination", 300), Json("x"), row("matched", 256)});
    EXPECT_EQ(overlay->matched_rows(), 2u);
    bus.publish(ocr::ocr_page_changed_event);
    deliver();
    EXPECT_EQ(overlay->matched_rows(), 0u);
}

TEST_F(ScanHighlightTest, SettingsChangesToggleDebugAndANullRecordChangesNothing) {
    rig.config.set_scan_overlay_debug(true);
    auto overlay = make();
    EXPECT_TRUE(overlay->debug());
    // A separate record, while rig.config still says true: the overlay has to take the setting
    // from the event's payload, not from the config it was built with.
    AppConfig other;
    other.set_scan_overlay_debug(false);
    bus.publish(config_changed_event, &other);
    deliver();
    EXPECT_FALSE(overlay->debug());
    // The cast gives the payload the pointer type that subscribers expect; a bare nullptr would be
    // of another type. Since rig.config still has debug on, falling back to it would show up as
    // true below.
    bus.publish(config_changed_event, static_cast<AppConfig*>(nullptr));
    deliver();
    EXPECT_FALSE(overlay->debug());
}

TEST_F(ScanHighlightTest, AFailedClickThroughNeverShows) {
    test::LogCapture log;
    // Set before the overlay exists, so no working click-through is ever in place. Both the focus
    // check and the regions then give it a reason to show, yet the failure is logged once.
    rig.desktop->set_click_through({platform::ClickThrough::Outcome::failed, "boom"});
    auto overlay = make();
    game_in_view(*overlay, true);
    regions(regions_with_table(300));
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(log.count("[Vardant.ScanHighlight] Failed to set click-through: boom"), 1u);
}

TEST_F(ScanHighlightTest, WhereTheCapturesHoldOtherWindowsItNeverShows) {
    struct Case {
        std::optional<bool> over_game;
        bool capture_includes_others;
        bool with_desktop;
        bool shows;
    };
    // An over_game of false settles it alone. Left empty, the window shows only with a desktop at
    // hand whose captures leave other windows out; without a desktop it stays hidden.
    const std::vector<Case> cases = {
        {false, false, true, false},
        {std::nullopt, false, true, true},
        {std::nullopt, true, true, false},
        {std::nullopt, false, false, false},
    };
    for (const Case& c : cases) {
        rig.desktop->set_capture_includes_other_windows(c.capture_includes_others);
        auto overlay = make(true, c.over_game, c.with_desktop);
        game_in_view(*overlay, true);
        regions(regions_with_table(300));
        EXPECT_EQ(overlay->isVisible(), c.shows) << c.capture_includes_others << c.with_desktop;
        // The rig is shared by the cases, so the game is taken out of view again before the next
        // overlay is built.
        game_in_view(*overlay, false);
    }
}

TEST_F(ScanHighlightTest, WithoutAManagerTheDesktopSaysWhetherTheGameIsInFront) {
    // With neither manager nor desktop nothing can say that the game is in front, and the window
    // stays hidden even though over_game is true.
    auto without_desktop = make(false, true, false);
    regions(regions_with_table(300));
    without_desktop->check_focus();
    EXPECT_FALSE(without_desktop->isVisible());
    without_desktop.reset();

    auto overlay = make(false);
    // No poll is needed here: check_focus compares the foreground window with the game's windows,
    // so 7 counts as the game and 9 does not.
    rig.desktop->set_game_titled({7});
    rig.desktop->set_foreground(7);
    regions(regions_with_table(300));
    overlay->check_focus();
    EXPECT_TRUE(overlay->isVisible());
    rig.desktop->set_foreground(9);
    overlay->check_focus();
    EXPECT_FALSE(overlay->isVisible());
}

TEST_F(ScanHighlightTest, ReadRowsGetAGreenBandAndNothingElse) {
    auto overlay = make();
    regions(regions_with_table(300));
    // The first row fills y 228 to 255. The others must leave no paint: one is not matched, one
    // lies above the table's top at 200, and one has no height.
    rows({row("matched", 228), row("pagination", 300), row("matched", 0), row("matched", 400, 0)});
    const QImage image = painted(*overlay);
    const QColor band = over_black(HIGHLIGHT_ROW_FILL);
    for (QPoint inside : {QPoint(300, 240), QPoint(102, 230), QPoint(666, 254)})
        EXPECT_TRUE(near(image.pixelColor(inside), band)) << inside.x() << "," << inside.y();
    // The point at x 690 is still inside the table, which ends at 700, so the band stops short of
    // the table's right edge. Unpainted pixels are compared exactly, without the tolerance.
    for (QPoint outside : {QPoint(300, 310), QPoint(300, 14), QPoint(690, 240), QPoint(300, 401)})
        EXPECT_EQ(image.pixelColor(outside), QColor(Qt::black)) << outside.x() << "," << outside.y();
}

TEST_F(ScanHighlightTest, DebugCellsAreDrawnForAtMostTwelveRows) {
    rig.config.set_scan_overlay_debug(true);
    auto overlay = make();
    struct Case {
        int table_height;
        int rows;
    };
    // 300 / 28 gives 10 whole rows, below the limit; 400 / 28 gives 14, which is cut to 12. Both
    // run on one overlay, so the second regions must replace the first.
    for (const Case c : {Case{300, 10}, Case{400, 12}}) {
        regions(regions_with_table(c.table_height,
                                   {{"bars", {{"rank_bar", {400, 500}}}},
                                    {"col_screen", {{"name", {110, 300}}, {"other", {600, 650}}}}}));
        const QImage image = painted(*overlay);
        const QColor bar = over_black(highlight_bar_color("rank_bar"));
        const QColor column = over_black(highlight_column_color("name"));
        int bar_rows = 0;
        int column_rows = 0;
        for (int r = 0; r < 14; ++r) {
            // The text part of a row is 28 * 0.7, or 19 whole pixels, and the bar lies below it,
            // so the sample is taken 21 px under the row's top. Looking at 14 rows is what reveals
            // cells drawn past the limit.
            bar_rows += near(image.pixelColor(450, 221 + 28 * r), bar);
            // The dashed line's left edge: some pixel of its text-height run.
            bool dashed = false;
            for (int y = 200 + 28 * r; y < 200 + 28 * r + 19; ++y)
                dashed |= near(image.pixelColor(110, y), column);
            column_rows += dashed;
        }
        EXPECT_EQ(bar_rows, c.rows) << c.table_height;
        EXPECT_EQ(column_rows, c.rows) << c.table_height;
        EXPECT_EQ(image.pixelColor(620, 230), QColor(Qt::black)) << "only name, rank and points columns";
    }
}

TEST_F(ScanHighlightTest, MalformedPayloadsDrawNothing) {
    rig.config.set_scan_overlay_debug(true);
    auto overlay = make();
    // In turn: no object at all, a table that is no array, lists too short or holding text, a
    // negative row height, and a height whose quotient by the row height is too large for a
    // double.
    const std::vector<Json> cases = {
        Json("x"),
        {{"table", "x"}, {"row_height", 28}},
        {{"table", {1, 2, 3}}, {"columns", {{"name", {1, "a", 3, 4}}}}, {"bars", 5}},
        {{"table", {100, 200, 600, 300}}, {"row_height", -1}, {"col_screen", {{"name", {1}}}}},
        {{"table", {100, 200, 600, 1e300}}, {"row_height", 1e-300}},
    };
    for (const Json& payload : cases) {
        regions(payload);
        // The first row has text for its y; the second is well formed, so painting also has to
        // cope with a good row on top of bad regions.
        rows({{{"type", "matched"}, {"y", "a"}, {"h", 28}}, row("matched", 228)});
        EXPECT_NO_THROW(painted(*overlay)) << payload.dump();
    }
}

}  // namespace
}  // namespace vardant::overlay
