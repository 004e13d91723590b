#pragma once
// Answers the file and folder choosers from a queue (a path, or a cancel),
// the boxes from a second queue (the button pressed) and ask_double from a
// queue of numbers (or cancels), and journals every call, so a test can check
// both what was asked and what the caller did with the answer. An empty queue
// answers with a cancel, or with no button.
//
// A real question answers from inside exec(), whose event loop keeps running:
// timers fire and workers' answers arrive underneath it. spin_while_open()
// makes this port do the same before each answer, so a test sees what a user
// who takes a while to answer would.
#include "client/ui/dialogs/dialog_port.h"

#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

namespace vardant::test {

struct DialogCall {
    DialogCall() = default;
    DialogCall(QString kind_, QString title_, QString filters_ = {}, QString text_ = {},
               QStringList buttons_ = {}, std::optional<std::size_t> default_button_ = {})
        : kind(std::move(kind_)),
          title(std::move(title_)),
          filters(std::move(filters_)),
          text(std::move(text_)),
          buttons(std::move(buttons_)),
          default_button(default_button_) {}

    // "open_file", "open_folder", "save_file", "get_text" or "ask"
    QString kind;
    QString title;
    QString filters;
    // ask's text or get_text's label.
    QString text;
    // ask's button texts (a standard button by its name: "Save", "Discard",
    // "Cancel", "Yes", "No", "Ok"); get_text's proposed text.
    QStringList buttons;
    std::optional<std::size_t> default_button;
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

// One ask_double, as asked.
struct NumberCall {
    QString title;
    QString label;
    double value = 0;
    double min = 0;
    double max = 0;
    int decimals = 0;
    friend bool operator==(const NumberCall&, const NumberCall&) = default;
};

class ScriptedDialogPort final : public ui::DialogPort {
public:
    using Answer = std::optional<std::filesystem::path>;

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    // The button the next box is answered with.
    void queue_box(QMessageBox::StandardButton button) { box_answers_.push_back(button); }
    // Runs (on the GUI thread, inside the box's call) before each box answers.
    void set_box_hook(std::function<void(const BoxCall&)> hook) { box_hook_ = std::move(hook); }
    // The next ask_double's answer: a number, or nothing for a cancel.
    void queue_number(std::optional<double> answer) { numbers_.push_back(answer); }
    // get_text's answers (nothing: cancelled); an empty queue cancels.
    void queue_text(std::optional<QString> answer) { texts_.push_back(std::move(answer)); }
    // ask's answers, a button's index (nothing: the box closed); an empty queue closes it.
    void queue_ask(std::optional<std::size_t> answer) { asks_.push_back(answer); }
    // Each question, once journaled, runs the event loop until a timer of
    // `span` started as it opened has fired and `settled` (when given) holds,
    // then answers. A zero span answers at once again.
    void spin_while_open(std::chrono::milliseconds span, std::function<bool()> settled = {}) {
        spin_span_ = span;
        spin_settled_ = std::move(settled);
    }
    // How many questions are open now (a question may open under another).
    int open_questions() const { return open_; }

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

    std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label,
                                     double value, double min, double max, int decimals) override;
    std::optional<QString> get_text(QWidget* parent, const QString& title, const QString& label,
                                    const QString& text) override;
    std::optional<std::size_t> ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                   const QString& text, const std::vector<ui::DialogButton>& buttons,
                                   std::size_t default_button) override;
    // The calls of one kind, in order.
    std::vector<DialogCall> calls_of(const QString& kind) const;

    const std::vector<DialogCall>& calls() const { return calls_; }
    const std::vector<BoxCall>& boxes() const { return boxes_; }
    // The suggested file names of the save choosers, in order.
    const std::vector<QString>& suggested_names() const { return suggested_names_; }
    const std::vector<NumberCall>& number_calls() const { return number_calls_; }

private:
    Answer next(DialogCall call);
    bool next_box(BoxCall call);
    void spin();

    std::deque<Answer> answers_;
    std::vector<DialogCall> calls_;
    std::deque<QMessageBox::StandardButton> box_answers_;
    std::vector<BoxCall> boxes_;
    std::vector<QString> suggested_names_;
    std::function<void(const BoxCall&)> box_hook_;
    std::deque<std::optional<double>> numbers_;
    std::deque<std::optional<QString>> texts_;
    std::deque<std::optional<std::size_t>> asks_;
    std::vector<NumberCall> number_calls_;
    std::chrono::milliseconds spin_span_{0};
    std::function<bool()> spin_settled_;
    int open_ = 0;
};

}  // namespace vardant::test
