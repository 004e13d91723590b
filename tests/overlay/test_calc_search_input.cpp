// The calculator's gear field: ranking, the drop-down's rows, typing over a
// choice, the keys while the drop-down is open, and focus loss.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "client/overlay/item_card/calc_search_input.h"
#include "client/ui/widgets/fuzzy_score.h"

#include "tests/overlay/overlay_waits.h"

namespace vardant::overlay::item_card {
namespace {

// Drives a CalcSearchInput through its line edit and drop-down, then reads back what it shows and
// emits. In the fixture, make() has to come first, since field and spy are null until then;
// search() types and waits for the drop-down, key() sends a single key press, and emitted() reads
// the record an item_selected signal carried. An empty object in that signal stands for a choice
// that was dropped. The scoring test needs no widget and calls ui::fuzzy_score directly.
Json named(const std::string& name) { return Json{{"Name", name}}; }

std::vector<QString> row_texts(const ResultPopup& popup) {
    std::vector<QString> texts;
    for (const QLabel* row : popup.rows()) texts.push_back(row->text());
    return texts;
}

class CalcSearchInputTest : public ::testing::Test {
protected:
    void make(std::vector<Json> items,
              CalcSearchTiming timing = {std::chrono::milliseconds(5), std::chrono::milliseconds(150)}) {
        field = std::make_unique<CalcSearchInput>(std::move(items), QStringLiteral("Search amplifier..."),
                                                  timing);
        field->resize(200, 22);
        field->show();
        spy = std::make_unique<QSignalSpy>(field.get(), &CalcSearchInput::item_selected);
    }

    // Types `text` and waits until the search has shown the drop-down.
    void search(const QString& text) {
        // keyClicks adds to the text already in the line edit, so a later search continues an
        // earlier one: after "amp", search(" ") looks for "amp ". If the drop-down is already
        // visible, the wait returns at once. A failed ASSERT leaves this helper but not the
        // calling test.
        QTest::keyClicks(field->line_edit(), text);
        ASSERT_TRUE(QTest::qWaitFor([this] { return field->popup()->isVisible(); }, test::kWaitMs))
            << text.toStdString();
    }

    void key(int key, bool auto_repeat = false) {
        // Built by hand because the auto-repeat flag of a held key must be set. sendEvent delivers
        // the press before it returns, so a test can check the effect on its next line.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), auto_repeat);
        QApplication::sendEvent(field->line_edit(), &press);
    }

    // `index` must be below spy->count(), which is why the tests assert the count before they read
    // a record.
    Json emitted(int index) const { return (*spy)[index][0].value<Json>(); }

    std::unique_ptr<CalcSearchInput> field;
    std::unique_ptr<QSignalSpy> spy;
};

TEST(CalcFuzzyScore, RanksWholeNamesPrefixesWordsAndLooseMatches) {
    struct Case {
        const char* name;
        const char* query;
        int score;
    };
    // Case does not matter: "HARBOR" still counts as a prefix. A match at the start of the second
    // word gives 795 and at the third 790, so earlier words rank higher; "bor", inside a word at
    // offset 3, falls below both with 697. Letters in the right order are not enough for a loose
    // match: "hsr" and "lr12" both occur in order in their names, yet score 0.
    const Case cases[] = {
        {"Harbor Scout Rifle", "harbor scout rifle", 1000},
        {"Harbor Scout Rifle", "HARBOR", 900},
        {"Harbor Scout Rifle", "scout", 795},
        {"Harbor Scout Rifle", "rifle", 790},
        {"Harbor Scout Rifle", "bor", 697},
        {"Harbor Scout Rifle", "hbsc", 452},
        {"Harbor Scout Rifle", "hsr", 0},
        {"Cold Lance LR-12 (L)", "clan", 423},
        {"Cold Lance LR-12 (L)", "lr12", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::fuzzy_score(c.name, c.query), c.score) << c.name << " / " << c.query;
}

TEST_F(CalcSearchInputTest, ShowsTheBestEightInScoreOrderWithTiesInListOrder) {
    std::vector<Json> items;
    for (int i = 1; i <= 9; ++i)
        items.push_back(named("Amp Mark " + std::to_string(i)));  // all "amp" prefixes: 900
    // Placed fourth in the list, so finding it in row 0 shows that score outranks list order. Ten
    // names match in total: "amp" and Marks 1 to 7 fill the eight rows, while Marks 8 and 9 fall
    // off the end.
    items.insert(items.begin() + 3, named("amp"));                // exact: 1000, listed first
    make(items);
    search(QStringLiteral("amp"));
    const auto rows = row_texts(*field->popup());
    ASSERT_EQ(rows.size(), 8U) << "a ninth match is not shown";
    EXPECT_EQ(rows[0], QStringLiteral("amp"));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(rows[static_cast<size_t>(i)], QStringLiteral("Amp Mark %1").arg(i));
    EXPECT_EQ(field->popup()->highlight_index(), -1);
    EXPECT_EQ(field->popup()->width(), field->line_edit()->width());
}

TEST_F(CalcSearchInputTest, WhiteSpaceOnlyOrNoMatchHidesTheDropDown) {
    make({named("Pulse Amp B1")});
    search(QStringLiteral("pulse"));
    field->line_edit()->setText(QStringLiteral("   "));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !field->popup()->isVisible(); }, test::kWaitMs));
    // The three blanks are still in the field, so this searches for "   amp"; blanks around a
    // query must not prevent a match. It also brings the drop-down back, so that the next wait
    // sees it really disappear.
    search(QStringLiteral("amp"));
    field->line_edit()->setText(QStringLiteral("zzzz"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !field->popup()->isVisible(); }, test::kWaitMs));
}

TEST_F(CalcSearchInputTest, NamesFromTheServiceShowLiterally) {
    make({named("<b>x</b>")});
    search(QStringLiteral("<b>"));
    ASSERT_EQ(field->popup()->rows().size(), 1U);
    const QLabel* row = field->popup()->rows()[0];
    EXPECT_EQ(row->textFormat(), Qt::PlainText);
    EXPECT_EQ(row->text(), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(field->popup()->windowTitle(), QStringLiteral("Vardant Item Search"));
    EXPECT_TRUE(field->popup()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(CalcSearchInputTest, ClickingARowChoosesItAndTypingOverTheChoiceDropsItAtOnce) {
    make({named("Pulse Amp B1"), named("Pulse Amp B2")});
    search(QStringLiteral("pulse"));
    QTest::mousePress(field->popup()->rows()[1], Qt::LeftButton);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(emitted(0), named("Pulse Amp B2"));
    EXPECT_EQ(field->line_edit()->text(), QStringLiteral("Pulse Amp B2"));
    EXPECT_EQ(field->selected_name(), QStringLiteral("Pulse Amp B2"));
    EXPECT_FALSE(field->clear_mark()->isHidden());
    EXPECT_FALSE(field->popup()->isVisible());

    QTest::keyClick(field->line_edit(), Qt::Key_X);
    ASSERT_EQ(spy->count(), 2) << "the first keystroke drops the choice, before any search";
    EXPECT_EQ(emitted(1), Json::object());
    EXPECT_FALSE(field->selected_item().has_value());
    EXPECT_TRUE(field->clear_mark()->isHidden());
    QTest::keyClick(field->line_edit(), Qt::Key_Y);
    EXPECT_EQ(spy->count(), 2) << "nothing more to drop";
}

TEST_F(CalcSearchInputTest, TheClearMarkDropsTheChoice) {
    make({named("Pulse Amp B1")});
    search(QStringLiteral("pulse"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(field->selected_item().has_value());
    QTest::mousePress(field->clear_mark(), Qt::LeftButton);
    EXPECT_FALSE(field->selected_item().has_value());
    EXPECT_TRUE(field->line_edit()->text().isEmpty());
    // One signal for the choice and one for the clearing: emptying the text and dropping the
    // choice together must not emit twice.
    ASSERT_EQ(spy->count(), 2);
    EXPECT_EQ(emitted(1), Json::object());
    EXPECT_TRUE(field->clear_mark()->isHidden());
}

TEST_F(CalcSearchInputTest, KeysWhileTheDropDownIsOpen) {
    make({named("Amp A"), named("Amp B"), named("Amp C")});
    search(QStringLiteral("amp"));
    ResultPopup& popup = *field->popup();

    key(Qt::Key_Return);
    EXPECT_EQ(spy->count(), 0) << "Enter without a highlight chooses nothing";
    EXPECT_TRUE(popup.isVisible());

    key(Qt::Key_Up);
    EXPECT_EQ(popup.highlight_index(), 0) << "Up from no highlight takes the first row";
    key(Qt::Key_Down);
    key(Qt::Key_Down, true);
    key(Qt::Key_Down, true);
    EXPECT_EQ(popup.highlight_index(), 1) << "a held key moves one row";
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(popup.highlight_index(), 2) << "stays on the last row";
    EXPECT_EQ(field->line_edit()->text(), QStringLiteral("amp")) << "the keys never reach the text";

    key(Qt::Key_Escape);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(field->line_edit()->text(), QStringLiteral("amp"));

    // The added space reopens the drop-down that Escape closed. The highlight stood on row 2
    // before, and Down now leads to "Amp A" in row 0, so a reopened drop-down must start without a
    // highlight.
    search(QStringLiteral(" "));
    key(Qt::Key_Down);
    key(Qt::Key_Enter);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(emitted(0), named("Amp A"));
}

TEST_F(CalcSearchInputTest, FocusLossHidesTheDropDownUnlessARowIsClickedFirst) {
    make({named("Amp A"), named("Amp B")});
    search(QStringLiteral("amp"));
    // Sent directly, so the test does not depend on another window taking the focus. The delay
    // before hiding matters because a mouse press on a row can come just after the field loses
    // focus, and the row must still be there to receive it.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(field->line_edit(), &out);
    EXPECT_TRUE(field->popup()->isVisible()) << "not at once";
    EXPECT_TRUE(QTest::qWaitFor([this] { return !field->popup()->isVisible(); }, test::kWaitMs));
    EXPECT_EQ(spy->count(), 0);

    // Shortens "amp" to "am", which starts a new search and reopens the drop-down for the second
    // half, where the row is pressed before the delayed hiding takes place.
    QTest::keyClick(field->line_edit(), Qt::Key_Backspace);
    ASSERT_TRUE(QTest::qWaitFor([this] { return field->popup()->isVisible(); }, test::kWaitMs));
    QApplication::sendEvent(field->line_edit(), &out);
    QTest::mousePress(field->popup()->rows()[0], Qt::LeftButton);
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(emitted(0), named("Amp A"));
    EXPECT_FALSE(field->popup()->isVisible());
}

TEST_F(CalcSearchInputTest, FocusOnTheFieldSelectsTheChosenName) {
    make({named("Amp A")});
    search(QStringLiteral("amp"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    // Qt gives keyboard focus only to widgets in the active window, so the window is activated
    // first. Focus set on the field has to end up in its line edit.
    field->activateWindow();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([this] { return field->line_edit()->hasFocus(); }, test::kWaitMs));
    EXPECT_EQ(field->line_edit()->selectedText(), QStringLiteral("Amp A"));
}

TEST_F(CalcSearchInputTest, HidingTheFieldHidesItsDropDown) {
    make({named("Amp A")});
    search(QStringLiteral("amp"));
    field->hide();
    EXPECT_FALSE(field->popup()->isVisible());
}

}  // namespace
}  // namespace vardant::overlay::item_card
