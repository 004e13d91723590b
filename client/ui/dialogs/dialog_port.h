#pragma once
// The one seam through which pages and dialogs ask the user for files,
// folders and numbers and show message boxes, so tests can answer from a
// script instead of a modal chooser or box. GUI thread only.
#include <QMessageBox>
#include <QString>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QWidget;

namespace vardant::ui {

// A button of a box with buttons of its own: a standard button (Save,
// Discard, Cancel, Yes, No ...), or a text with its role.
struct DialogButton {
    QMessageBox::StandardButton standard = QMessageBox::NoButton;
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::InvalidRole;

    static DialogButton of(QMessageBox::StandardButton button) {
        return {button, QString(), QMessageBox::InvalidRole};
    }
    static DialogButton of(QString text, QMessageBox::ButtonRole role) {
        return {QMessageBox::NoButton, std::move(text), role};
    }
};

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // An existing file, or nothing when the user cancelled. `filters` in
    // QFileDialog's form ("Log files (*.log);;All files (*)").
    virtual std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                           const QString& filters) = 0;
    // An existing folder, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) = 0;
    // A path to write, or nothing when the user cancelled. `suggested_name`
    // is the file name the chooser starts with.
    virtual std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                           const QString& suggested_name,
                                                           const QString& filters) = 0;

    // Message boxes; the text is always shown as plain text. `warning` and
    // `question` answer true only when the user chose OK or Yes.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool warning(QWidget* parent, const QString& title, const QString& text,
                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                         QMessageBox::StandardButton default_button = QMessageBox::NoButton) = 0;
    virtual void critical(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual bool question(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::StandardButton default_button = QMessageBox::NoButton) = 0;

    // A number in [min, max] with `decimals` places, or nothing when the user
    // cancelled. `label` is shown as plain text.
    virtual std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label,
                                             double value, double min, double max, int decimals) = 0;
    // A line of text, or nothing when cancelled.
    virtual std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                            const QString& text) = 0;
    // A box with `buttons` in order: the index of the button clicked, or
    // nothing when the box was closed without one.
    virtual std::optional<std::size_t> ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, const std::vector<DialogButton>& buttons,
                                           std::size_t default_button) = 0;
};

// Every box of the program is built here: outside text in a box (a skill
// name, a file name) must never be taken for rich text. The caller owns it.
QMessageBox* make_message_box(QMessageBox::Icon icon, const QString& title, const QString& text,
                              QMessageBox::StandardButtons buttons, QWidget* parent = nullptr,
                              QMessageBox::StandardButton default_button = QMessageBox::NoButton);
// The same with buttons of its own, in order; `made` receives each button's
// widget in the same order.
std::unique_ptr<QMessageBox> make_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, const std::vector<DialogButton>& buttons,
                                              std::vector<QAbstractButton*>* made = nullptr);

// Over QFileDialog's static choosers.
class QtDialogPort final : public DialogPort {
public:
    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                   const QString& suggested_name,
                                                   const QString& filters) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool warning(QWidget* parent, const QString& title, const QString& text,
                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) override;

    // Through make_number_dialog.
    std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label,
                                     double value, double min, double max, int decimals) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<std::size_t> ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, const std::vector<DialogButton>& buttons,
                                   std::size_t default_button) override;
};

}  // namespace vardant::ui
