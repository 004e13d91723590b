// The in-game yes/no question: its lines, its one answer and where it opens.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "client/overlay/confirm_overlay.h"
#include "client/overlay/overlay_geometry.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/fake_config_file_ops.h"

namespace vardant::overlay {
namespace {

using platform::InFront;
using test::game_view;

// Builds yes/no dialogs on a test overlay rig and checks their text, size, answers and position. A
// dialog shows when two things hold: it has been asked to be visible, and the last polled view has
// the game in front; tests therefore combine set_wants_visible() with rig.poll(), in either order.
// An answered dialog deletes itself, while one left unanswered is deleted by its test. The
// position and line-format helpers are free functions and are tested without a rig.
class ConfirmOverlayTest : public ::testing::Test {
protected:
    // The caller owns the returned dialog until a button closes it. Its arguments point into the
    // rig and at ops, so it has to be gone before the fixture is.
    ConfirmOverlay* make(std::string title = "Confirm") {
        ConfirmOverlayArgs args{rig.config,
                                rig.folder.path() / "config.json",
                                rig.manager.get(),
                                std::move(title),
                                "",
                                "Confirm",
                                "Cancel",
                                &ops};
        return new ConfirmOverlay(args);
    }

    test::OverlayRig rig;
    test::FakeConfigFileOps ops;
};

// x is left + (width - 380) / 2 and y is top + height / 3, both rounded down: (1920 - 380) / 2 =
// 770 and 1040 / 3 gives 346. In the last case (301 - 380) / 2 is -39.5 and must become -40, where
// plain integer division would give -39.
TEST(ConfirmGeometryTest, CentredAcrossAndAThirdDown) {
    EXPECT_EQ(centred_confirm_position(QRect(0, 0, 1920, 1040), 380), QPoint(770, 346));
    EXPECT_EQ(centred_confirm_position(QRect(1920, 100, 1025, 601), 380), QPoint(1920 + 322, 100 + 200));
    EXPECT_EQ(centred_confirm_position(QRect(0, 0, 301, 300), 380), QPoint(-40, 100)) << "rounded down";
}

// The difference is new minus old, rounded from the exact values and not from the two printed
// numbers. X prints 100 twice yet shows -1, because 99.6 - 100.4 is -0.8. H prints 2 and 0, as
// ties go to the even number, but its difference is exactly -1. Z's -0.2 rounds to zero and must
// print as +0, not -0.
TEST(ShrinkageLineTest, WholeNumbersTiesToEvenAndASignedDifference) {
    const std::vector<std::pair<ShrunkSkill, std::string>> cases = {
        {{"Rifle", 1200.0, 1150.0}, "  Rifle: 1200 \u2192 1150 (-50)"},
        {{"X", 100.4, 99.6}, "  X: 100 \u2192 100 (-1)"},
        {{"H", 1.5, 0.5}, "  H: 2 \u2192 0 (-1)"},
        {{"Z", 2.4, 2.2}, "  Z: 2 \u2192 2 (+0)"},
        {{"Up", 10.0, 12.5}, "  Up: 10 \u2192 12 (+2)"},
    };
    for (const auto& [skill, line] : cases) EXPECT_EQ(shrinkage_line(skill), line) << skill.name;
}

TEST_F(ConfirmOverlayTest, ShrinkageWarningFillsMessageLinesAndNote) {
    QPointer<ConfirmOverlay> dialog = make("Skill Points Decreased");
    dialog->set_shrinkage_warning({{"Rifle", 1200.0, 1150.0}, {"<b>X</b>", 100.4, 99.6}});
    EXPECT_EQ(dialog->message_label()->text(),
              "The following skills have fewer points than previously recorded:");
    const auto lines = dialog->detail_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->text(), QString::fromUtf8("  Rifle: 1200 \u2192 1150 (-50)"));
    EXPECT_EQ(lines[1]->text(), QString::fromUtf8("  <b>X</b>: 100 \u2192 100 (-1)"));
    // text() returns the same string under any format, so this is the check that a skill name with
    // tags is shown as typed and not rendered as markup.
    EXPECT_EQ(lines[1]->textFormat(), Qt::PlainText);
    EXPECT_TRUE(lines[0]->styleSheet().contains("#f59e0b"));
    EXPECT_EQ(dialog->note_label()->text(), "This can happen when skills are sold in-game. Sync anyway?");
    EXPECT_FALSE(dialog->note_label()->isHidden());
    delete dialog;
}

TEST_F(ConfirmOverlayTest, DetailAreaTakesNoRoomUntilUsedAndScrollsWithinItsLimit) {
    // With the game in front, the dialogs below show as soon as they ask to.
    rig.poll(game_view(InFront::game));
    ConfirmOverlay* plain = make();
    plain->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plain));
    EXPECT_FALSE(plain->detail_area()->isVisible());
    EXPECT_FALSE(plain->note_label()->isVisible());

    ConfirmOverlay* one = make();
    one->add_detail_line("one line");
    one->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(one));
    EXPECT_GT(one->height(), plain->height());

    ConfirmOverlay* many = make();
    for (int i = 0; i < 30; ++i) many->add_detail_line(QString("line %1").arg(i));
    many->set_wants_visible(true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(many));
    // Thirty lines need more than the 200 pixel limit, so the area stops growing there and its
    // scroll bar gets a range.
    EXPECT_EQ(many->detail_area()->height(), 200);
    EXPECT_GT(many->detail_area()->verticalScrollBar()->maximum(), 0) << "the lines scroll";
    EXPECT_EQ(many->width(), 380);
    delete plain;
    delete one;
    delete many;
}

TEST_F(ConfirmOverlayTest, EachButtonAnswersOnceThenTheDialogIsGone) {
    enum class Button { confirm, cancel, close };
    for (Button button : {Button::confirm, Button::cancel, Button::close}) {
        QPointer<ConfirmOverlay> dialog = make();
        rig.poll(game_view(InFront::game));
        dialog->set_wants_visible(true);
        ASSERT_TRUE(dialog->isVisible());
        QSignalSpy yes(dialog.data(), &ConfirmOverlay::confirmed);
        QSignalSpy no(dialog.data(), &ConfirmOverlay::cancelled);
        // The title's close button counts as a cancel, so two of the three rounds expect
        // cancelled().
        QPushButton* target = button == Button::confirm  ? dialog->confirm_button()
                              : button == Button::cancel ? dialog->cancel_button()
                                                         : dialog->close_button();
        QTest::mouseClick(target, Qt::LeftButton);
        // Exact counts also catch a second signal sent while the dialog closes after its answer.
        EXPECT_EQ(yes.count(), button == Button::confirm ? 1 : 0);
        EXPECT_EQ(no.count(), button == Button::confirm ? 0 : 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, test::kWaitMs))
            << "deleted after closing";
        // A closed dialog must also leave the manager, or other overlays would go on snapping to
        // it.
        EXPECT_TRUE(rig.manager->get_snap_targets(nullptr).empty());
        // Puts something else in front, so the next round's poll is again a change to the game.
        rig.poll(game_view(InFront::other, 0));
    }
}

TEST_F(ConfirmOverlayTest, ADraggedDialogSavesYetTheNextOpensCentred) {
    rig.poll(game_view(InFront::game));
    ConfirmOverlay* first = make();
    first->set_wants_visible(true);
    const QPoint centred = first->pos();
    EXPECT_EQ(centred, centred_confirm_position(QGuiApplication::primaryScreen()->availableGeometry(), 380));
    const QPoint grab = centred + QPoint(50, 10);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), QPointF(grab), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &press);
    // The local point stays at (50, 10) while the global one moves by (-300, 200), as when a
    // window follows the cursor. A move names no button of its own; the held left button is in the
    // buttons state.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 10), QPointF(grab + QPoint(-300, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 10), QPointF(grab + QPoint(-300, 200)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &release);
    const QPoint dragged = centred + QPoint(-300, 200);
    // The saved position is the window's corner, not the cursor's: a dialog centred at (770, 346)
    // would be saved as (470, 546).
    EXPECT_EQ(rig.config.confirm_overlay_position(), (config_types::IntPair{dragged.x(), dragged.y()}));
    delete first;

    ConfirmOverlay* second = make();
    // The config now holds the dragged position, and a new dialog ignores it.
    EXPECT_EQ(second->pos(), centred);
    delete second;
}

// The wish to be visible is remembered while the game is away, and the next poll with the game in
// front carries it out.
TEST_F(ConfirmOverlayTest, CreatedOutOfViewItShowsWhenTheGameReturns) {
    ConfirmOverlay* dialog = make();
    dialog->set_wants_visible(true);
    EXPECT_FALSE(dialog->isVisible());
    rig.poll(game_view(InFront::game));
    EXPECT_TRUE(dialog->isVisible());
    delete dialog;
}

}  // namespace
}  // namespace vardant::overlay
