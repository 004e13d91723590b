#include "client/ui/dialogs/dialog_port.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QPointer>

#include "client/ui/dialogs/number_dialog.h"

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

std::optional<double> QtDialogPort::ask_double(QWidget* parent, const QString& title, const QString& label,
                                               double value, double min, double max, int decimals) {
    // The parent may go while the dialog runs its own loop.
    QPointer<QDialog> dialog = make_number_dialog(parent, title, label, value, min, max, decimals);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog) return std::nullopt;
    std::optional<double> answer;
    if (accepted) answer = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("value"))->value();
    delete dialog;
    return answer;
}

}  // namespace vardant::ui
