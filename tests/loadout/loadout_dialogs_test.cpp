/*
 * Checks two pieces of dialog plumbing without a user. A message box is built through
 * make_message_box and inspected without being shown, and a ScriptedDialogPort answers dialog
 * calls from queued values and journals them. In the second test the answers are queued first,
 * then the calls are made, then the journal is read, so the expected counts depend on exactly the
 * calls above them.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

#include "client/ui/dialogs/dialog_port.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::test {
namespace {

using ui::DialogButton;

TEST(LoadoutDialogs, MessageBoxShowsOtherUsersNamesLiterally) {
    const QString text =
        QStringLiteral("\"<b>x</b><img src=x>\" has unsaved changes.\n\nSave before switching?");
    // Receives the created buttons in the order of the list, so made[0] is Save and made[3] is Use
    // Server.
    std::vector<QAbstractButton*> made;
    const auto box =
        ui::make_message_box(nullptr, QMessageBox::Question, QStringLiteral("Unsaved Changes"), text,
                             {DialogButton::of(QMessageBox::Save), DialogButton::of(QMessageBox::Discard),
                              DialogButton::of(QStringLiteral("Keep Local"), QMessageBox::AcceptRole),
                              DialogButton::of(QStringLiteral("Use Server"), QMessageBox::DestructiveRole)},
                             &made);
    // The format needs its own check: text() returns the source string even when Qt would render
    // the tags.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Unsaved Changes"));
    ASSERT_EQ(made.size(), 4U);
    EXPECT_EQ(box->standardButton(made[0]), QMessageBox::Save);
    EXPECT_EQ(box->standardButton(made[1]), QMessageBox::Discard);
    EXPECT_EQ(made[2]->text(), QStringLiteral("Keep Local"));
    EXPECT_EQ(box->buttonRole(made[2]), QMessageBox::AcceptRole);
    EXPECT_EQ(box->buttonRole(made[3]), QMessageBox::DestructiveRole);
}

TEST(LoadoutDialogs, ScriptedPortAnswersAndJournalsEveryKind) {
    ScriptedDialogPort port;
    // The answer is an index into the button list of the call, so 1 picks No from Yes and No.
    port.queue_ask(1);
    port.queue_text(QStringLiteral("Name"));
    port.queue(std::filesystem::path("/tmp/x.json"));

    EXPECT_EQ(port.ask(nullptr, QMessageBox::Warning, QStringLiteral("Delete Loadout"), QStringLiteral("t"),
                       {DialogButton::of(QMessageBox::Yes), DialogButton::of(QMessageBox::No)}, 1),
              1U);
    // The queued text is still waiting here, yet ask does not take it; the next get_text does.
    EXPECT_FALSE(port.ask(nullptr, QMessageBox::Warning, QStringLiteral("again"), QString(), {}, 0))
        << "an empty queue closes the box";
    EXPECT_EQ(port.get_text(nullptr, QStringLiteral("Rename Set"), QStringLiteral("Name:"),
                            QStringLiteral("Set 1")),
              QStringLiteral("Name"));
    EXPECT_FALSE(port.get_text(nullptr, QStringLiteral("Rename Set"), QStringLiteral("Name:"), QString()));
    EXPECT_EQ(port.save_file(nullptr, QStringLiteral("Export Loadout"), QStringLiteral("a.json"),
                             QStringLiteral("f")),
              std::filesystem::path("/tmp/x.json"));
    port.information(nullptr, QStringLiteral("Share"), QStringLiteral("i"));
    port.warning(nullptr, QStringLiteral("Export Failed"), QStringLiteral("w"), QMessageBox::Ok,
                 QMessageBox::NoButton);

    const auto asks = port.calls_of(QStringLiteral("ask"));
    ASSERT_EQ(asks.size(), 2U);
    EXPECT_EQ(asks[0].buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_EQ(asks[0].default_button, 1U);
    // For a text prompt the journal keeps the initial text in the buttons field.
    EXPECT_EQ(port.calls_of(QStringLiteral("get_text"))[0].buttons, QStringList{QStringLiteral("Set 1")});
    EXPECT_EQ(port.suggested_names(), std::vector<QString>{QStringLiteral("a.json")});
    ASSERT_EQ(port.boxes().size(), 2U);
    EXPECT_EQ(port.boxes()[0].kind, QStringLiteral("information"));
    EXPECT_EQ(port.boxes()[1].kind, QStringLiteral("warning"));
    EXPECT_EQ(port.boxes()[1].title, QStringLiteral("Export Failed"));
    EXPECT_EQ(port.boxes()[1].text, QStringLiteral("w"));
    // Two asks, two get_text and one save_file make five; the information and warning boxes are
    // counted in boxes() instead.
    EXPECT_EQ(port.calls().size(), 5U);
}

}  // namespace
}  // namespace vardant::test
