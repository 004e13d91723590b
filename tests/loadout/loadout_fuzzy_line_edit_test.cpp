/*
 * Drives a line edit with a fuzzy suggestion list through synthetic key events, and calls the
 * ranking function directly. Each test starts with a fresh window that holds the field and a plain
 * line edit, which is there to take the focus away. The tests follow the list from typed text
 * through opening, moving, choosing and closing, and spy on item_selected to tell a real choice
 * from a key press that chose nothing.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

#include "client/ui/fuzzy_line_edit.h"

namespace vardant::ui {
namespace {

class LoadoutFuzzyLineEdit : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        // Both edits are made without a parent; adding them to the layout hands them to the
        // window, so the raw pointers are good as long as window lives.
        field = new FuzzyLineEdit(QStringLiteral("Select weapon..."));
        other = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(other);
        window->resize(400, 200);
        window->show();
        window->activateWindow();
        field->setFocus();
        QStringList names;
        // The number is padded to two digits, Rifle 00 to Rifle 19, which gives "rifle" enough
        // matches to reach MAX_SUGGESTIONS.
        for (int i = 0; i < 20; ++i) names << QStringLiteral("Rifle %1").arg(i, 2, 10, QLatin1Char('0'));
        // The repeated "Sword" is deliberate: a later test types "sw" and expects two rows, one
        // for both equal names and one for "Long Sword".
        names << QStringLiteral("Sword") << QStringLiteral("Sword") << QStringLiteral("Long Sword");
        field->set_items(names);
    }

    QListWidget* list() const { return field->suggestion_list(); }

    std::unique_ptr<QWidget> window;
    FuzzyLineEdit* field = nullptr;
    QLineEdit* other = nullptr;
};

TEST_F(LoadoutFuzzyLineEdit, ListOpensForQueriesOnly) {
    QTest::keyClicks(field, QStringLiteral("   "));
    EXPECT_FALSE(list()->isVisible()) << "spaces are no query";
    field->clear();
    QTest::keyClicks(field, QStringLiteral("rifle"));
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->count(), MAX_SUGGESTIONS);
    EXPECT_EQ(list()->height(), 400) << "15 rows would need 426";
    EXPECT_GE(list()->width(), 300);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(list()->isVisible());
    // Escape closed the list but left the text, so these keys make it "rifle 1", which Rifle 10 to
    // Rifle 19 contain.
    QTest::keyClick(field, Qt::Key_Space);
    QTest::keyClick(field, Qt::Key_1);
    EXPECT_TRUE(list()->isVisible()) << "typing after Escape offers the list again";

    field->clear_selection();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_FALSE(list()->isVisible());
    QTest::keyClicks(field, QStringLiteral("zzzz"));
    EXPECT_FALSE(list()->isVisible()) << "no match, no list";
}

TEST_F(LoadoutFuzzyLineEdit, RankingPutsBetterThenShorterFirst) {
    // "x sword" and "y sword" score alike; the lengths passed decide the tie
    // (a length counts code points, which the field works out itself).
    const std::vector<std::string> names{"Axe", "Swordfish", "Sword", "x sword", "y sword", "z sword"};
    ASSERT_EQ(score_search(names[3], "sword"), score_search(names[4], "sword"));
    const auto ranked = rank_suggestions(names, {3, 9, 5, 7, 4, 7}, "sword");
    // Index 0 drops out because "Axe" does not match. Index 4 was passed length 4 and so precedes
    // 3 and 5, which tie at 7 and keep their input order.
    const std::vector<std::size_t> expected{2, 1, 4, 3, 5};
    EXPECT_EQ(ranked, expected);
    // The last argument cuts the ranking after its best two entries.
    EXPECT_EQ(rank_suggestions(names, {3, 9, 5, 7, 4, 7}, "sword", 2), (std::vector<std::size_t>{2, 1}));
}

TEST_F(LoadoutFuzzyLineEdit, ReturnChoosesOnlyWhatIsThere) {
    QSignalSpy chosen(field, &FuzzyLineEdit::item_selected);
    field->set_value(QStringLiteral("Sword"));
    EXPECT_FALSE(list()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), QStringLiteral("Sword"));

    field->clear_selection();
    QTest::keyClicks(field, QStringLiteral("rif"));
    ASSERT_TRUE(list()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0) << "no current row: nothing chosen";
    EXPECT_EQ(field->text(), QStringLiteral("rif"));

    // Down, Down, Up leaves a row current, so this Return has something to choose, and the chosen
    // text must also land in the field.
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Up);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toString(), field->text());
    EXPECT_FALSE(list()->isVisible());

    field->set_value(QStringLiteral("Not a candidate"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0);
}

// The list is made when first offered: the keys that move in it, a focus
// loss and hiding the field act on a field that never showed one.
TEST_F(LoadoutFuzzyLineEdit, KeysAndFocusBeforeTheFirstListLeaveTheTextAlone) {
    QSignalSpy chosen(field, &FuzzyLineEdit::item_selected);
    field->set_value(QStringLiteral("Sword"));
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Escape}) QTest::keyClick(field, key);
    EXPECT_EQ(field->text(), QStringLiteral("Sword"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    // With no delay, the 20 ms wait below is long enough for the hide timer to run while no list
    // has been offered yet.
    field->set_focus_hide_delay(std::chrono::milliseconds(0));
    other->setFocus();
    QTest::qWait(20);
    field->hide();
    field->show();
    field->setFocus();
    field->clear_selection();
    QTest::keyClicks(field, QStringLiteral("sw"));
    ASSERT_TRUE(list()->isVisible());
    EXPECT_EQ(list()->count(), 2);
}

TEST_F(LoadoutFuzzyLineEdit, WindowMovesAndFocusLossCloseTheList) {
    QTest::keyClicks(field, QStringLiteral("rifle"));
    ASSERT_TRUE(list()->isVisible());
    window->move(window->pos() + QPoint(30, 30));
    QTRY_VERIFY_WITH_TIMEOUT(!list()->isVisible(), 5000);

    field->set_focus_hide_delay(std::chrono::milliseconds(1));
    field->setFocus();
    // Removing a letter leaves "rifl", a text change that opens the list again after the window
    // move closed it.
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_TRUE(list()->isVisible());
    QCursor::setPos(list()->geometry().center());
    // Some platforms do not let a program place the pointer, so this part runs just when the
    // pointer really arrived over the list.
    if (list()->geometry().contains(QCursor::pos())) {
        other->setFocus();
        // A later timer: when it has run, so has the field's hide timer.
        bool later = false;
        QTimer::singleShot(20, [&later] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
        EXPECT_TRUE(list()->isVisible()) << "the pointer is over the list";
        field->setFocus();
    }
    // With the pointer 50 pixels beyond the list's corner, the same loss of focus must now close
    // it.
    QCursor::setPos(list()->geometry().bottomRight() + QPoint(50, 50));
    other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(!list()->isVisible(), 5000);
}

}  // namespace
}  // namespace vardant::ui
