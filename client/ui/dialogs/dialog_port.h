#pragma once
// The one seam through which pages and dialogs ask the user for files,
// folders and numbers, so tests can answer from a script instead of a modal chooser.
// GUI thread only.
#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace vardant::ui {

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // An existing file, or nothing when the user cancelled. `filters` in
    // QFileDialog's form ("Log files (*.log);;All files (*)").
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                           const QString& filters) = 0;
    // An existing folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) = 0;
    // A number in [min, max] with `decimals` places, or nothing when the user
    // cancelled. `label` is shown as plain text.
    virtual std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label,
                                             double value, double min, double max, int decimals) = 0;
};

// Over QFileDialog's static choosers.
class QtDialogPort final : public DialogPort {
public:
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    // Through make_number_dialog.
    std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label, double value,
                                     double min, double max, int decimals) override;
};

}  // namespace vardant::ui
