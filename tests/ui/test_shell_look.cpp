// What the window with placeholder pages paints, offscreen: the frame's
// colours at fixed spots, the bell's count badge and the update dot.
#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/title_bar.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/ui/window_harness.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vardant {
namespace {

// Each test gets its own freshly built and shown window, so counts, badges and the update button
// never carry over from one test to the next.
class ShellLook : public ::testing::Test {
protected:
    static void SetUpTestSuite() { log::init(false); }

    void SetUp() override {
        harness.make_window(ui::UiWiring{});
        ASSERT_TRUE(harness.show_window());
    }

    ui::MainWindow& window() { return *harness.window; }
    QImage grab() { return window().grab().toImage(); }
    // Gives the widget's rectangle in the window's coordinates, so it can be laid over the picture
    // that grab() returns for the whole window.
    QRect in_window(const QWidget* widget) const {
        return QRect(widget->mapTo(harness.window.get(), QPoint(0, 0)), widget->size());
    }

    test::WindowHarness harness;
};

TEST_F(ShellLook, TheFramePaintsItsColoursAtTheirSpots) {
    const QImage image = grab();
    // The spots are absolute pixels, so the test stops here if the window has another size. Rows
    // follow from the 32 px title bar: the first page button's middle is at 32 + 24 = 56, the
    // second one 48 px lower at 104.
    ASSERT_EQ(image.size(), QSize(1100, 700));
    const std::tuple<int, int, const char*, const char*> spots[] = {
        {200, 10, "#1a1a1a", "title bar"},
        {200, 31, "#555555", "title bar's bottom line"},
        {20, 400, "#1a1a1a", "sidebar"},
        {47, 400, "#555555", "sidebar's right line"},
        {1, 56, "#60b0ff", "active Dashboard indicator"},
        {1, 104, "#1a1a1a", "inactive Wiki button"},
        {300, 150, "#222222", "page area"},
        {500, 678, "#555555", "status bar's top line"},
        {500, 690, "#1a1a1a", "status bar"},
    };
    for (const auto& [x, y, hex, what] : spots) EXPECT_EQ(test::hex_at(image, x, y), hex) << what;
    // Nothing has been visited yet, so both arrows must be drawn in the dim grey and hold no pixel
    // of the brighter one.
    for (const QWidget* arrow : {window().title_bar_->back_btn_, window().title_bar_->forward_btn_}) {
        EXPECT_GT(test::count_color(image, in_window(arrow), QColor("#555555")), 0);
        EXPECT_EQ(test::count_color(image, in_window(arrow), QColor("#aaaaaa")), 0);
    }
}

TEST_F(ShellLook, TheBellShowsTheUnreadCountUpTo99Plus) {
    ui::BellButton* bell = window().sidebar_->bell_btn_;
    // The widest badge's place: the badge widens to the left for "99+".
    const QRect widest = bell->badge_rect(ui::BellButton::badge_text(100));
    // Crops each count to the same rectangle, so two badges can be compared as whole images.
    const auto badge_of = [&](int count) {
        window().sidebar_->set_unread_count(count);
        return bell->grab().toImage().copy(widest);
    };
    const QImage hundred = badge_of(100);
    EXPECT_GT(test::count_color(hundred, hundred.rect(), QColor("#ff6b6b")), 0);
    EXPECT_GT(test::count_color(hundred, hundred.rect(), QColor("#ffffff"), 40), 0);
    // Every count from 100 on reads the same "99+"; 99 reads narrower.
    EXPECT_EQ(badge_of(250), hundred);
    const QImage ninety_nine = badge_of(99);
    EXPECT_NE(ninety_nine, hundred);
    // A badge without white pixels yields 0 instead of reading an empty box. The comparison of
    // widths would accept that 0 for "99", hence the separate check that it is positive.
    const auto text_width = [](const QImage& badge) {
        const auto box = test::color_bbox(badge, badge.rect(), QColor("#ffffff"), 40);
        return box ? box->width() : 0;
    };
    EXPECT_GT(text_width(hundred), text_width(ninety_nine));
    EXPECT_GT(text_width(ninety_nine), 0);

    const QImage none = badge_of(0);
    EXPECT_EQ(test::count_color(none, none.rect(), QColor("#ff6b6b"), 30), 0);
}

TEST_F(ShellLook, AnAvailableUpdateShowsTheGreenDot) {
    window().title_bar_->show_update_available("1.5.0");
    QPushButton* button = window().title_bar_->update_btn_;
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isVisible(); }));
    EXPECT_EQ(button->toolTip(), ui::plain_tooltip("Update available: v1.5.0"));
    const QImage image = button->grab().toImage();
    // The dot is sought in an 8 by 8 square, 12 px in from the right edge and 4 px down: on a
    // button 32 px wide, x from 20 to 27.
    EXPECT_GT(test::count_color(image, QRect(image.width() - 12, 4, 8, 8), QColor("#16a34a")), 0);
    // And it shows in the window's own picture.
    const QImage whole = grab();
    const QRect dot = in_window(button).adjusted(button->width() - 12, 4, 0, 0);
    EXPECT_GT(test::count_color(whole, QRect(dot.topLeft(), QSize(8, 8)), QColor("#16a34a")), 0);
}

// The path override must stand before the window is built. Being declared before the harness, it
// also outlives the window. The package folder is empty, so the icon is null, yet the title bar
// must still be painted.
TEST(ShellLookWithoutLogo, TheWindowStillShows) {
    test::TempDir empty_package;
    ScopedAppPaths paths(AppPaths{empty_package.path(), std::nullopt});
    test::WindowHarness harness;
    harness.make_window(ui::UiWiring{});
    ASSERT_TRUE(harness.show_window());
    EXPECT_TRUE(harness.window->windowIcon().isNull());
    EXPECT_EQ(test::hex_at(harness.window->grab().toImage(), 200, 10), "#1a1a1a");
}

}  // namespace
}  // namespace vardant
