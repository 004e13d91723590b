#pragma once
// Answers the file and folder choosers from a queue (a path, or a cancel),
// ask_double from a queue of numbers (or cancels), and journals every call,
// so a test can check both what was asked and what the caller did with the
// answer. An empty queue answers with a cancel.
#include "client/ui/dialogs/dialog_port.h"

#include <deque>
#include <vector>

namespace vardant::test {

struct DialogCall {
    QString kind;  // "open_file" or "open_folder"
    QString title;
    QString filters;
    friend bool operator==(const DialogCall&, const DialogCall&) = default;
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
    // The next ask_double's answer: a number, or nothing for a cancel.
    void queue_number(std::optional<double> answer) { numbers_.push_back(answer); }

    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;

    std::optional<double> ask_double(QWidget* parent, const QString& title, const QString& label, double value,
                                     double min, double max, int decimals) override;

    const std::vector<DialogCall>& calls() const { return calls_; }
    const std::vector<NumberCall>& number_calls() const { return number_calls_; }

private:
    Answer next(DialogCall call);

    std::deque<Answer> answers_;
    std::vector<DialogCall> calls_;
    std::deque<std::optional<double>> numbers_;
    std::vector<NumberCall> number_calls_;
};

}  // namespace vardant::test
