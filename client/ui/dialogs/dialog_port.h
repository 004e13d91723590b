#pragma once
// The one seam through which pages and dialogs ask the user for files and
// folders, so tests can answer from a script instead of a modal chooser.
// GUI thread only.
#include <QMessageBox>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vardant::ui {

// A button of a question box: a standard button (Save, Discard, Cancel, Yes,
// No ...), or a text with its role.
struct DialogButton {
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::InvalidRole;

    static DialogButton of(QMessageBox::StandardButton button) { return {button, QString(), QMessageBox::InvalidRole}; }
    static DialogButton of(QString text, QMessageBox::ButtonRole role) {
        return {QMessageBox::NoButton, std::move(text), role};
    }
};

// A message box whose text is plain text whatever it holds (names from other
// users' loadouts included), with `buttons` in order; `made` receives each
// button's widget in the same order.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, const std::vector<DialogButton>& buttons,
                                              std::vector<QAbstractButton*>* made = nullptr);

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // An existing file, or nothing when the user cancelled. `filters` in
    // QFileDialog's form ("Log files (*.log);;All files (*)").
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                           const QString& filters) = 0;
    // An existing folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) = 0;
    // A file to write, or nothing when the user cancelled; `proposed_name`
    // is offered as the file's name.
    virtual std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                           const QString& filters, const QString& proposed_name) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    // A line of text, or nothing when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& text) = 0;
    // The index of the button clicked, or nothing when the box was closed
    // without one.
    virtual std::optional<std::size_t> ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, const std::vector<DialogButton>& buttons,
                                           std::size_t default_button) = 0;
};

// Over QFileDialog's static choosers.
class QtDialogPort final : public DialogPort {
public:
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title, const QString& filters,
                                                   const QString& proposed_name) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<std::size_t> ask(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                   const std::vector<DialogButton>& buttons, std::size_t default_button) override;
};

}  // namespace vardant::ui
