#pragma once
// The one seam through which pages and dialogs ask the user for files and
// folders, so tests can answer from a script instead of a modal chooser.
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
};

// Over QFileDialog's static choosers.
class QtDialogPort final : public DialogPort {
public:
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
};

}  // namespace vardant::ui
