#pragma once
// Answers the file and folder choosers from a queue (a path, or a cancel),
// takes message boxes without showing them, and journals every call, so a test can check both what was asked and what the
// caller did with the answer. An empty queue answers with a cancel.
#include "client/ui/dialogs/dialog_port.h"

#include <deque>
#include <vector>

namespace vardant::test {

struct DialogCall {
    QString kind;  // "open_file", "open_folder", "information" or "warning"
    QString title;
    QString filters;
    QString text{};  // a message box's text
    friend bool operator==(const DialogCall&, const DialogCall&) = default;
};

class ScriptedDialogPort final : public ui::DialogPort {
public:
    using Answer = std::optional<std::filesystem::path>;

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }

    std::optional<std::filesystem::path> open_file(QWidget* parent, const QString& title,
                                                   const QString& filters) override;
    std::optional<std::filesystem::path> open_folder(QWidget* parent, const QString& title) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;

    const std::vector<DialogCall>& calls() const { return calls_; }

private:
    Answer next(DialogCall call);

    std::deque<Answer> answers_;
    std::vector<DialogCall> calls_;
};

}  // namespace vardant::test
