// The column chooser: filling, the buttons, the "E" marks and the result.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "client/ui/widgets/column_config_dialog.h"

namespace vardant::ui {
namespace {

// Eight lettered definitions plus a ninth without a caption, for which the dialog is expected to
// show the key. The order matters: Available is expected to follow it.
std::vector<ColumnChoice> eight_defs() {
    std::vector<ColumnChoice> defs;
    for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h"}) {
        defs.push_back({key, QString::fromLatin1(key).toUpper()});
    }
    defs.push_back({"nocaption", QString()});
    return defs;
}

// Reads the key stored with each entry instead of its visible text, since caption and key differ
// ("A" for "a").
std::vector<std::string> keys_of(const QListWidget* list) {
    std::vector<std::string> keys;
    for (int row = 0; row < list->count(); ++row) {
        keys.push_back(list->item(row)->data(Qt::UserRole).toString().toStdString());
    }
    return keys;
}

// What each Selected entry shows: its caption, with "*" when it carries the badge.
std::vector<std::string> marks_of(const QListWidget* list) {
    std::vector<std::string> marks;
    for (int row = 0; row < list->count(); ++row) {
        const QWidget* widget = list->itemWidget(list->item(row));
        // An entry without its own widget gives "?", so a row that lost its widget in a move shows
        // up in the comparison.
        if (widget == nullptr) {
            marks.push_back("?");
            continue;
        }
        const auto* caption = widget->findChild<QLabel*>(QStringLiteral("columnCaption"));
        const bool badge = widget->findChild<QLabel*>(QStringLiteral("condensedBadge")) != nullptr;
        const bool accent = caption->styleSheet().contains(QStringLiteral("#60b0ff"));
        // Badge and accent color have to go together; "!" marks a row that has one without the
        // other. "F" is a plain row, "F*" a marked one, and "F!" would be a plain row in the
        // accent color.
        marks.push_back(caption->text().toStdString() + (badge ? "*" : "") + (accent != badge ? "!" : ""));
    }
    return marks;
}

TEST(ColumnConfig, FillsBothListsFromTheDefinitionsAndCurrentKeys) {
    // "unknown" has no definition and is dropped. The other three keep the order given here, not
    // that of the definitions.
    ColumnConfigDialog dialog(eight_defs(), {"c", "unknown", "a", "nocaption"});
    EXPECT_EQ(keys_of(dialog.selected_list()), (std::vector<std::string>{"c", "a", "nocaption"}));
    EXPECT_EQ(keys_of(dialog.available_list()), (std::vector<std::string>{"b", "d", "e", "f", "g", "h"}));
    EXPECT_EQ(marks_of(dialog.selected_list()), (std::vector<std::string>{"C*", "A*", "nocaption*"}));
    EXPECT_EQ(dialog.selected_keys(), (std::vector<std::string>{"c", "a", "nocaption"}));
    EXPECT_EQ(dialog.windowTitle(), "Configure Columns");
    EXPECT_EQ(dialog.apply_button()->objectName(), "accentButton");
    bool hint = false;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        hint = hint || label->text() == "First 5 columns are shown when the window is narrow.";
    }
    EXPECT_TRUE(hint);
}

TEST(ColumnConfig, ButtonsWithoutACurrentEntryOrAtTheEndsDoNothing) {
    ColumnConfigDialog dialog(eight_defs(), {"a", "b", "c"});
    // Neither list has a current entry yet, so each of the four clicks must leave both lists
    // alone.
    for (QPushButton* button :
         {dialog.add_button(), dialog.remove_button(), dialog.up_button(), dialog.down_button()}) {
        button->click();
    }
    EXPECT_EQ(keys_of(dialog.selected_list()), (std::vector<std::string>{"a", "b", "c"}));
    // Nine definitions less the three selected.
    EXPECT_EQ(dialog.available_list()->count(), 6);
    // The first entry cannot move up and the last, row 2, cannot move down; neither may wrap
    // around to the other end.
    dialog.selected_list()->setCurrentRow(0);
    dialog.up_button()->click();
    dialog.selected_list()->setCurrentRow(2);
    dialog.down_button()->click();
    EXPECT_EQ(keys_of(dialog.selected_list()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ColumnConfig, TheBadgeFollowsTheFirstFiveEntries) {
    struct Case {
        const char* name;
        void (*move)(ColumnConfigDialog&);
    };
    const Case cases[] = {
        {"up button",
         [](ColumnConfigDialog& d) {
             // Row 5 is "f", the first entry without a badge. Moving it to row 4 pushes "e" out of
             // the first five, so the badge has to change hands.
             d.selected_list()->setCurrentRow(5);
             d.up_button()->click();
         }},
        {"internal drag",
         [](ColumnConfigDialog& d) {
             // Moves the row in the model, as a drag inside the list does, without touching a
             // button. The marks must therefore follow the model's changes and not just the button
             // clicks.
             d.selected_list()->model()->moveRow(QModelIndex(), 5, QModelIndex(), 4);
         }},
    };
    for (const auto& c : cases) {
        ColumnConfigDialog dialog(eight_defs(), {"a", "b", "c", "d", "e", "f", "g"});
        EXPECT_EQ(marks_of(dialog.selected_list()),
                  (std::vector<std::string>{"A*", "B*", "C*", "D*", "E*", "F", "G"}));
        c.move(dialog);
        EXPECT_EQ(marks_of(dialog.selected_list()),
                  (std::vector<std::string>{"A*", "B*", "C*", "D*", "F*", "E", "G"}))
            << c.name;
        EXPECT_EQ(dialog.selected_keys(), (std::vector<std::string>{"a", "b", "c", "d", "f", "e", "g"}))
            << c.name;
    }
}

TEST(ColumnConfig, AddAppendsAndRemoveReturnsToTheEndOfAvailable) {
    ColumnConfigDialog dialog(eight_defs(), {"a", "b"});
    dialog.available_list()->setCurrentRow(0);  // "c"
    dialog.add_button()->click();
    EXPECT_EQ(dialog.selected_keys(), (std::vector<std::string>{"a", "b", "c"}));
    // The current row is set explicitly, because the click removes the current entry, here "a".
    dialog.selected_list()->setCurrentRow(0);
    dialog.remove_button()->click();
    EXPECT_EQ(dialog.selected_keys(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(keys_of(dialog.available_list()).back(), "a");
    // The removed entry comes back at the end, not at its place in the definitions, and shows its
    // caption in plain white without a mark.
    QListWidgetItem* returned = dialog.available_list()->item(dialog.available_list()->count() - 1);
    EXPECT_EQ(returned->text(), "A");
    EXPECT_EQ(returned->foreground().color().name(), "#ffffff");
    EXPECT_EQ(marks_of(dialog.selected_list()), (std::vector<std::string>{"B*", "C*"}));
}

TEST(ColumnConfig, ApplyAcceptsEvenAnEmptyChoiceAndCancelRejects) {
    struct Case {
        const char* name;
        bool apply;
        int expected;
    };
    for (const Case& c : {Case{"apply", true, QDialog::Accepted}, Case{"cancel", false, QDialog::Rejected}}) {
        ColumnConfigDialog dialog(eight_defs(), {"a", "b"});
        // Each click takes one entry away and the next one moves up to row 0, so the loop ends
        // with an empty list.
        while (dialog.selected_list()->count() > 0) {
            dialog.selected_list()->setCurrentRow(0);
            dialog.remove_button()->click();
        }
        // exec() blocks in its own event loop, so the click has to be queued beforehand; the zero
        // timer fires once that loop runs. With the dialog as context, the timer is dropped if the
        // dialog is gone.
        QTimer::singleShot(0, &dialog,
                           [&] { (c.apply ? dialog.apply_button() : dialog.cancel_button())->click(); });
        EXPECT_EQ(dialog.exec(), c.expected) << c.name;
        // Holds for Cancel too: rejecting does not bring the earlier choice back, so a caller has
        // to look at the result of exec() before using the keys.
        EXPECT_TRUE(dialog.selected_keys().empty()) << c.name;
    }
}

}  // namespace
}  // namespace vardant::ui
