#pragma once
// The one seam through which pages and dialogs ask the user for files and
// folders and show message boxes, so tests can answer from a script instead
// of a modal chooser or box.
// GUI thread only.
#include <QMessageBox>
#include <QString>

#include <filesystem>
#include <memory>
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
    // Modal boxes with an OK button; `text` is shown as plain text.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
};

// Over QFileDialog's static choosers.
class QtDialogPort final : public DialogPort {
public:
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
};

// A message box that shows `text` as plain text, never as rich text: the
// text may carry outside words (names, server messages).
std::unique_ptr<QMessageBox> make_message_box(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                              const QString& text);

}  // namespace vardant::ui
