// The toast stack: its limit, its slides, hiding with the game and the cards' content.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "client/core/config.h"
#include "client/notifications/notification_records.h"
#include "client/overlay/toast_manager.h"

#include "tests/overlay/overlay_waits.h"

namespace vardant::overlay {
namespace {

// Builds a notification with just the fields a toast shows. The default source "global" has no
// action button, so tests that need one pass "trade_chat".
notifications::Notification note(std::string title, std::string source = "global", std::string body = "") {
    notifications::Notification n;
    n.source = std::move(source);
    n.title = std::move(title);
    n.body = std::move(body);
    return n;
}

// Counts the toast widgets that still exist, hidden ones included, because Qt lists top-level
// widgets whether or not they are shown. A removed toast therefore counts until it is really
// deleted.
int toast_windows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<ToastWidget*>(widget)) ++count;
    return count;
}

// Holds one manager whose toasts stack up from the bottom right corner. Tests show toasts, let the
// event loop run until settled() is true, and then check positions, the active list or the widgets
// left over.
class ToastManagerTest : public ::testing::Test {
protected:
    // The manager member is already built when this body runs, so the corner counts only because
    // the manager reads it from the config when it places toasts.
    ToastManagerTest() { config.set_notification_toast_corner("bottom_right"); }

    // Every toast at the place the corner gives it, slides finished.
    bool settled() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        int bottom = area.bottom() - TOAST_MARGIN;
        // The newest toast is last in the list and sits nearest the corner, so the walk goes
        // backwards and upwards. Each step raises the bottom edge by the toast's height and the
        // gap.
        for (auto it = manager.active().rbegin(); it != manager.active().rend(); ++it) {
            const int h = (*it)->sizeHint().height();
            // 320 is the card's width and 16 its distance from the edge. With an area 1920 wide
            // starting at 0, right() is 1919, so the expected x is 1919 - 320 - 16 = 1583.
            if ((*it)->pos() != QPoint(area.right() - 320 - 16, bottom - h)) return false;
            bottom -= h + TOAST_GAP;
        }
        return true;
    }

    AppConfig config;
    // The first time is how long a toast lives, here one hour in milliseconds, so none expires
    // during a test. The config is declared above because the manager is built from it.
    ToastManager manager{config, nullptr, ToastTiming{60 * 60 * 1000, 10}};
};

TEST_F(ToastManagerTest, AFifthToastPushesOutTheOldestAndTheStackKeepsFour) {
    for (int i = 0; i < 4; ++i) manager.show_toast(note("toast " + std::to_string(i)));
    ToastWidget* oldest = manager.active().front();
    // The guarded pointer turns null when the widget is destroyed, which a plain pointer cannot
    // show.
    QPointer<ToastWidget> oldest_alive = oldest;
    manager.show_toast(note("toast 4"));
    ASSERT_EQ(manager.active().size(), 4u);
    // The plain pointer may be used here because no event loop has run since the removal. The
    // widget is hidden at once but deleted later, as the wait below checks.
    EXPECT_FALSE(oldest->isVisible()) << "removed at once, without a slide";
    EXPECT_EQ(manager.active().back()->title_label()->text(), "toast 4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, test::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return oldest_alive.isNull(); }, test::kWaitMs)) << "deleted";

    // A hundred toasts in one go leave no time for slides or deletions between them. Four widgets
    // at the end prove that the 96 pushed out from this burst, and the older ones, were deleted
    // and not just hidden.
    for (int i = 0; i < 100; ++i) manager.show_toast(note("many " + std::to_string(i)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toast_windows() == 4; }, test::kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, test::kWaitMs));
}

TEST_F(ToastManagerTest, DismissingTheMiddleToastClosesTheGap) {
    for (const char* title : {"a", "b", "c"}) manager.show_toast(note(title, "trade_chat", "a body"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, test::kWaitMs));
    ToastWidget* middle = manager.active()[1];
    // The position is copied now, since the same widget moves once the gap closes.
    const QPoint oldest_before = manager.active()[0]->pos();
    QTest::mouseClick(middle->close_button(), Qt::LeftButton);
    ASSERT_EQ(manager.active().size(), 2u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, test::kWaitMs));
    // Index 0 is the oldest toast and the highest on the screen. The corner is at the bottom, so
    // closing the gap increases its y.
    EXPECT_GT(manager.active()[0]->pos().y(), oldest_before.y()) << "slid toward the corner";
}

TEST_F(ToastManagerTest, HiddenToastsKeepCountingDown) {
    // A manager of its own with a life of 30 milliseconds, since the shared one keeps its toasts
    // for an hour.
    ToastManager quick(config, nullptr, ToastTiming{30, 10});
    quick.set_visible(false);
    quick.show_toast(note("expires"));
    EXPECT_FALSE(quick.active().front()->isVisible());
    // The toast leaves the list on time although it was never visible, so hidden toasts do not
    // pile up and appear together later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quick.active().empty(); }, test::kWaitMs));
    quick.set_visible(true);
    quick.show_toast(note("shown"));
    EXPECT_TRUE(quick.active().front()->isVisible());
}

TEST_F(ToastManagerTest, ACornerChangeAppliesAtTheNextRestack) {
    manager.show_toast(note("first"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, test::kWaitMs));
    config.set_notification_toast_corner("top_left");
    // settled() still computes places for the bottom right, so true here means that the first
    // toast has not moved.
    EXPECT_TRUE(settled()) << "nothing moves before the next toast";
    manager.show_toast(note("second"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // In the top left corner the newest toast sits 16 pixels in from both edges of the available
    // area.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return manager.active().back()->pos() == area.topLeft() + QPoint(16, 16); }, test::kWaitMs));
}

TEST_F(ToastManagerTest, ExchangeButtonEmitsAndDismisses) {
    // The spy must be connected before the click, or the signal would be missed.
    QSignalSpy actions(&manager, &ToastManager::toast_action_triggered);
    manager.show_toast(note("trade", "trade_chat"));
    ToastWidget* toast = manager.active().front();
    ASSERT_NE(toast->action_button(), nullptr);
    EXPECT_EQ(toast->action_button()->text(), "Exchange");
    QTest::mouseClick(toast->action_button(), Qt::LeftButton);
    ASSERT_EQ(actions.count(), 1);
    // The signal carries the action's kind and target, the same pair that a trade chat
    // notification is given as its action.
    EXPECT_EQ(actions.at(0).at(0).toString(), "overlay");
    EXPECT_EQ(actions.at(0).at(1).toString(), "exchange");
    // Checked without a wait: the click takes the toast off the list at once.
    EXPECT_TRUE(manager.active().empty());
}

TEST(ToastWidgetTest, TextsArePlainAndFitTheCard) {
    ToastWidget tags(note("<b>x</b>", "weird", "<i>body</i>"), std::nullopt);
    // By default a QLabel guesses whether its text is rich text and would render these tags. The
    // plain format shows them as typed.
    EXPECT_EQ(tags.title_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tags.title_label()->text(), "<b>x</b>");
    EXPECT_EQ(tags.body_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(tags.action_button(), nullptr);
    EXPECT_EQ(tags.width(), 320);
    // A toast must not take the keyboard focus from the game, neither when it is clicked nor when
    // it first appears.
    EXPECT_TRUE(tags.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(tags.testAttribute(Qt::WA_ShowWithoutActivating));

    ToastWidget long_title(note(std::string(300, 'W')), std::nullopt);
    const QString shown = long_title.title_label()->text();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The width is measured in the label's own font. The check includes the ellipsis, so the
    // shortened text as a whole has to fit into 220 pixels.
    EXPECT_LE(QFontMetrics(long_title.title_label()->font()).horizontalAdvance(shown), 220);

    ToastWidget no_body(note("t"), std::nullopt);
    // A toast without a body has no body label at all, so callers must expect a null pointer here.
    EXPECT_EQ(no_body.body_label(), nullptr);
    ToastWidget long_body(note("t", "global", std::string(2000, 'x') + " end"), std::nullopt);
    EXPECT_LE(long_body.body_label()->maximumHeight(), 48);
}

// A body longer than the toast's lines ends in "…" on its last whole line
// instead of being cut through a line; the tooltip holds all of it.
TEST(ToastWidget, LongBodiesEndOnAWholeLine) {
    const std::string words = "The link stays open until you revoke it from the loadout page. ";
    for (const std::string& body :
         {std::string("Short body."), words + words + words + words, std::string(2000, 'x')}) {
        SCOPED_TRACE(body.substr(0, 40));
        ToastWidget toast(note("t", "global", body), std::nullopt);
        toast.show();
        // The label gets its real size only once the window is laid out and shown, and the checks
        // below depend on that size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&toast));
        QLabel* label = toast.body_label();
        // heightForWidth gives the height that the wrapped text needs at the label's present
        // width. If it exceeded the real height, a line would be cut.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "no line is cut";
        const bool whole = label->text() == QString::fromStdString(body);
        // Only "Short body.", with 11 characters, is under 20. The repeated sentence and the run
        // of 2000 letters must both be shortened, the latter without any space to break at.
        EXPECT_EQ(whole, body.size() < 20);
        // A body shown in full gets no tooltip, since it would only repeat the text.
        EXPECT_EQ(label->toolTip(), whole ? QString() : QString::fromStdString(body));
        if (!whole) {
            EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
        }
    }
}

}  // namespace
}  // namespace vardant::overlay
