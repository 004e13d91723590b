#pragma once
// Answers the file and folder choosers from a queue (a path, or a cancel) and
// the boxes from a second queue (the button pressed), and journals every call,
// so a test can check both what was asked and what the caller did with the
// answer. An empty queue answers with a cancel, or with no button.
#include "client/ui/dialogs/dialog_port.h"

#include <deque>
#include <functional>
#include <vector>

namespace vardant::test {

struct DialogCall {
    QString kind;  // "open_file" or "open_folder"
    QString title;
    QString filters;
    friend bool operator==(const DialogCall&, const DialogCall&) = default;
};

// One message box: its kind ("information", "warning", "critical",
// "question"), title, text, buttons and default button.
struct BoxCall {
    QString kind;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    friend bool operator==(const BoxCall&, const BoxCall&) = default;
};

class ScriptedDialogPort final : public ui::DialogPort {
public:
    using Answer = std::optional<std::filesystem::path>;

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    // The button the next box is answered with.
    void queue_box(QMessageBox::StandardButton button) { box_answers_.push_back(button); }
    // Runs (on the GUI thread, inside the box's call) before each box answers.
    void set_box_hook(std::function<void(const BoxCall&)> hook) { box_hook_ = std::move(hook); }

    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    std::optional<std::filesystem::path> save_file(QWidget* parent, const QString& title,
                                                   const QString& suggested_name, const QString& filters) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool warning(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton default_button) override;
    void critical(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text, QMessageBox::StandardButtons buttons,
                  QMessageBox::StandardButton default_button) override;

    const std::vector<DialogCall>& calls() const { return calls_; }
    const std::vector<BoxCall>& boxes() const { return boxes_; }
    // The suggested file names of the save choosers, in order.
    const std::vector<QString>& suggested_names() const { return suggested_names_; }

private:
    Answer next(DialogCall call);
    bool next_box(BoxCall call);

    std::deque<Answer> answers_;
    std::vector<DialogCall> calls_;
    std::deque<QMessageBox::StandardButton> box_answers_;
    std::vector<BoxCall> boxes_;
    std::vector<QString> suggested_names_;
    std::function<void(const BoxCall&)> box_hook_;
};

}  // namespace vardant::test
