/*
 * Turns the answers of Qt's modal choosers and boxes into optionals and booleans. File and folder
 * choosers pass through one path conversion. Message boxes are built by one of the two
 * make_message_box overloads and run by run_box, which copes with a box that is destroyed while
 * its own event loop is running. The number dialog makes the same check for itself, so nothing is
 * read from a dialog before it is known to have survived.
 */
#include "client/ui/dialogs/dialog_port.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "client/ui/dialogs/number_dialog.h"

#include <memory>

namespace vardant::ui {
namespace {

// Qt's choosers report a cancel as an empty string, which becomes nullopt here. Going through
// UTF-16 lets std::filesystem do the conversion to the native form, so names outside the local
// code page are kept.
std::optional<std::filesystem::path> chosen_path(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdU16String());
}

// Runs a box to its end: exec()'s answer. The box's event loop runs the
// program on: its parent may go meanwhile and take the box with it, which
// answers nothing.
std::optional<int> run_box(std::unique_ptr<QMessageBox>& box) {
    // This pointer turns null if the box is deleted during exec(). The unique_ptr then still holds
    // the old address, so it must release it rather than delete the box a second time.
    QPointer<QMessageBox> alive(box.get());
    const int answer = box->exec();
    if (alive) return answer;
    (void)box.release();
    return std::nullopt;
}

// Runs a box to its end; true for OK or Yes.
bool accepted(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
              QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    std::unique_ptr<QMessageBox> box(make_message_box(icon, title, text, buttons, parent, default_button));
    const auto answer = run_box(box);
    // An empty optional equals neither value, so a box that vanished counts as not accepted, just
    // like No or Cancel.
    return answer == QMessageBox::Ok || answer == QMessageBox::Yes;
}

}  // namespace

QMessageBox* make_message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QWidget* parent,
                              QMessageBox::StandardButton default_button) {
    // The box starts with an empty text and gets the real one only after the format is set, so the
    // text is never subject to Qt's rich-text detection.
    auto* box = new QMessageBox(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    if (default_button != QMessageBox::NoButton) box->setDefaultButton(default_button);
    return box;
}

std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, const std::vector<DialogButton>& buttons,
                                              std::vector<QAbstractButton*>* made) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    for (const DialogButton& button : buttons) {
        // A standard button wins: its `text` and `role` are then ignored. Otherwise the button is
        // made from those two.
        QAbstractButton* widget =
            button.standard != QMessageBox::NoButton
                ? static_cast<QAbstractButton*>(box->addButton(button.standard))
                : static_cast<QAbstractButton*>(box->addButton(button.text, button.role));
        if (made != nullptr) made->push_back(widget);
    }
    return box;
}

std::optional<std::filesystem::path> QtDialogPort::open_file(QWidget* parent, const QString& title,
                                                             const QString& filters) {
    return chosen_path(QFileDialog::getOpenFileName(parent, title, QString(), filters));
}

std::optional<std::filesystem::path> QtDialogPort::open_folder(QWidget* parent, const QString& title) {
    return chosen_path(QFileDialog::getExistingDirectory(parent, title));
}

std::optional<std::filesystem::path> QtDialogPort::save_file(QWidget* parent, const QString& title,
                                                             const QString& suggested_name,
                                                             const QString& filters) {
    return chosen_path(QFileDialog::getSaveFileName(parent, title, suggested_name, filters));
}

void QtDialogPort::information(QWidget* parent, const QString& title, const QString& text) {
    accepted(QMessageBox::Information, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

// Only OK and Yes give true. A box offering Save and Discard would answer false for both; ask()
// tells such buttons apart.
bool QtDialogPort::warning(QWidget* parent, const QString& title, const QString& text,
                           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    return accepted(QMessageBox::Warning, parent, title, text, buttons, default_button);
}

void QtDialogPort::critical(QWidget* parent, const QString& title, const QString& text) {
    accepted(QMessageBox::Critical, parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

bool QtDialogPort::question(QWidget* parent, const QString& title, const QString& text,
                            QMessageBox::StandardButtons buttons,
                            QMessageBox::StandardButton default_button) {
    return accepted(QMessageBox::Question, parent, title, text, buttons, default_button);
}

std::optional<double> QtDialogPort::ask_double(QWidget* parent, const QString& title, const QString& label,
                                               double value, double min, double max, int decimals) {
    // The parent may go while the dialog runs its own loop.
    QPointer<QDialog> dialog = make_number_dialog(parent, title, label, value, min, max, decimals);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // This test must come before any other use of the dialog, since a destroyed parent takes it
    // along and leaves the QPointer null.
    if (!dialog) return std::nullopt;
    std::optional<double> answer;
    // The number is read before the dialog is deleted, and the lookup relies on make_number_dialog
    // giving its spin box the object name "value".
    if (accepted) answer = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("value"))->value();
    delete dialog;
    return answer;
}

std::optional<QString> QtDialogPort::get_text(QWidget* parent, const QString& title, const QString& label,
                                              const QString& text) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // `ok` separates a cancel from an empty entry: accepting a blank field returns an empty
    // string, not nullopt.
    if (!ok) return std::nullopt;
    return answer;
}

std::optional<std::size_t> QtDialogPort::ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, const std::vector<DialogButton>& buttons,
                                             std::size_t default_button) {
    std::vector<QAbstractButton*> made;
    auto box = make_message_box(parent, icon, title, text, buttons, &made);
    // An index past the end means no explicit default: with three buttons, 3 or more leaves the
    // choice to Qt.
    if (default_button < made.size())
        if (auto* push = qobject_cast<QPushButton*>(made[default_button])) box->setDefaultButton(push);
    // Only the presence of an answer matters here, as proof that the box still exists. Its value
    // is not used, because the choice is found by comparing button pointers.
    if (!run_box(box)) return std::nullopt;
    // Escape counts as a click on the box's escape button if it has one, so it can yield that
    // button's index rather than nullopt.
    QAbstractButton* clicked = box->clickedButton();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked && clicked != nullptr) return i;
    return std::nullopt;
}

}  // namespace vardant::ui
