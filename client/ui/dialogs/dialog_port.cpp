#include "client/ui/dialogs/dialog_port.h"

#include <QFileDialog>

namespace vardant::ui {
namespace {

std::optional<std::filesystem::path> chosen_path(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

std::optional<std::filesystem::path> QtDialogPort::open_file(QWidget* parent, const QString& title,
                                                             const QString& filters) {
    return chosen_path(QFileDialog::getOpenFileName(parent, title, QString(), filters));
}

std::optional<std::filesystem::path> QtDialogPort::open_folder(QWidget* parent, const QString& title) {
    return chosen_path(QFileDialog::getExistingDirectory(parent, title));
}

std::unique_ptr<QMessageBox> make_message_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                              const QString& text) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    return box;
}

void QtDialogPort::information(QWidget* parent, const QString& title, const QString& text) {
    make_message_box(QMessageBox::Information, parent, title, text)->exec();
}

void QtDialogPort::warning(QWidget* parent, const QString& title, const QString& text) {
    make_message_box(QMessageBox::Warning, parent, title, text)->exec();
}

}  // namespace vardant::ui
