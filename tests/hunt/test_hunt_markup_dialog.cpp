// The number dialog behind DialogPort::ask_double, as the hunt page's markup
// dialog uses it: an item name is shown literally, and the port answers the
// box's value on OK and nothing on Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/dialogs/number_dialog.h"

namespace vardant::ui {
namespace {

const QString kHostile = QStringLiteral("Markup for '<img src=\"file:///etc/hostname\">' (%, min 100):");

TEST(HuntMarkupDialog, LabelIsPlainTextAndTheBoxTakesTheRange) {
    std::unique_ptr<QDialog> dialog(make_number_dialog(nullptr, QStringLiteral("Set Custom Markup"), kHostile,
                                                       50.0, 100.0, 10000000.0, 2));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Set Custom Markup"));
    auto* label = dialog->findChild<QLabel*>(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), kHostile);
    auto* box = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("value"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->decimals(), 2);
    EXPECT_DOUBLE_EQ(box->minimum(), 100.0);
    EXPECT_DOUBLE_EQ(box->maximum(), 10000000.0);
    EXPECT_DOUBLE_EQ(box->value(), 100.0);  // clamped into the range
}

// Answers the modal dialog that `ask_double` opens: sets the box and presses a button.
std::optional<double> answer(std::optional<double> typed) {
    QTimer::singleShot(0, [typed] {
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }));
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        if (typed) {
            dialog->findChild<QDoubleSpinBox*>(QStringLiteral("value"))->setValue(*typed);
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
    QtDialogPort port;
    return port.ask_double(nullptr, QStringLiteral("Set Custom Markup"), kHostile, 120.0, 100.0, 10000000.0,
                           2);
}

TEST(HuntMarkupDialog, PortAnswersTheValueOnOkAndNothingOnCancel) {
    EXPECT_EQ(answer(150.25), std::optional<double>(150.25));
    EXPECT_EQ(answer(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vardant::ui
