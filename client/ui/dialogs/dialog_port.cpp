#include "client/ui/dialogs/dialog_port.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

namespace vardant::ui {
namespace {

std::optional<std::filesystem::path> chosen_path(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdU16String());
}

std::optional<std::size_t> run_box(QMessageBox& box, const std::vector<QAbstractButton*>& buttons) {
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked && clicked != nullptr) return i;
    return std::nullopt;
}

void show_message(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    const auto box = make_message_box(parent, icon, title, text, {DialogButton::of(QMessageBox::Ok)});
    box->exec();
}

}  // namespace

std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, const std::vector<DialogButton>& buttons,
                                              std::vector<QAbstractButton*>* made) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    for (const DialogButton& button : buttons) {
        QAbstractButton* widget = button.standard != QMessageBox::NoButton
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
                                                             const QString& filters, const QString& proposed_name) {
    return chosen_path(QFileDialog::getSaveFileName(parent, title, proposed_name, filters));
}

void QtDialogPort::information(QWidget* parent, const QString& title, const QString& text) {
    show_message(parent, QMessageBox::Information, title, text);
}

void QtDialogPort::warning(QWidget* parent, const QString& title, const QString& text) {
    show_message(parent, QMessageBox::Warning, title, text);
}

std::optional<QString> QtDialogPort::get_text(QWidget* parent, const QString& title, const QString& label,
                                              const QString& text) {
    bool accepted = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &accepted);
    if (!accepted) return std::nullopt;
    return answer;
}

std::optional<std::size_t> QtDialogPort::ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, const std::vector<DialogButton>& buttons,
                                             std::size_t default_button) {
    std::vector<QAbstractButton*> made;
    const auto box = make_message_box(parent, icon, title, text, buttons, &made);
    if (default_button < made.size())
        if (auto* push = qobject_cast<QPushButton*>(made[default_button])) box->setDefaultButton(push);
    return run_box(*box, made);
}

}  // namespace vardant::ui
