#pragma once
// Answers the file and folder choosers from a queue (a path, or a cancel) and
// journals every call, so a test can check both what was asked and what the
// caller did with the answer. An empty queue answers with a cancel.
#include "client/ui/dialogs/dialog_port.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace vardant::test {

struct DialogCall {
    DialogCall() = default;
    DialogCall(QString kind_, QString title_, QString filters_ = {}, QString text_ = {}, QStringList buttons_ = {},
               std::optional<std::size_t> default_button_ = {})
        : kind(std::move(kind_)),
          title(std::move(title_)),
          filters(std::move(filters_)),
          text(std::move(text_)),
          buttons(std::move(buttons_)),
          default_button(default_button_) {}

    // "open_file", "open_folder", "save_file", "information", "warning",
    // "get_text" or "ask"
    QString kind;
    QString title;
    QString filters;
    // The box's text, get_text's label, or save_file's proposed name.
    QString text;
    // ask's button texts (a standard button by its QMessageBox name:
    // "Save", "Discard", "Cancel", "Yes", "No"); get_text's proposed text.
    QStringList buttons;
    std::optional<std::size_t> default_button;
    friend bool operator==(const DialogCall&, const DialogCall&) = default;
};

class ScriptedDialogPort final : public ui::DialogPort {
public:
    using Answer = std::optional<std::filesystem::path>;

    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    // get_text's answers (nothing: cancelled); an empty queue cancels.
    void queue_text(std::optional<QString> answer) { texts_.push_back(std::move(answer)); }
    // ask's answers (nothing: the box closed); an empty queue closes it.
    void queue_ask(std::optional<std::size_t> answer) { asks_.push_back(answer); }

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
                                   const std::vector<ui::DialogButton>& buttons, std::size_t default_button) override;
    // The calls of one kind, in order.
    std::vector<DialogCall> calls_of(const QString& kind) const;

    const std::vector<DialogCall>& calls() const { return calls_; }

private:
    Answer next(DialogCall call);

    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> texts_;
    std::deque<std::optional<std::size_t>> asks_;
    std::vector<DialogCall> calls_;
};

}  // namespace vardant::test
