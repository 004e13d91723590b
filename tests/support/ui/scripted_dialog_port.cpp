/*
 * Plays the user's part in dialogs: a call is journaled first, then spin() may run the event loop,
 * and only then is the front of the matching answer queue taken. The file and folder choosers
 * share one queue and the four message boxes share another, while numbers, texts and button
 * questions have one each. Since the answer is taken after the spin, a question that opens
 * underneath another of the same queue is answered first, so its answer must be queued ahead of
 * the outer one's.
 */
#include "tests/support/ui/scripted_dialog_port.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace vardant::test {
namespace {

// NoButton marks a button with its own text, which is journaled as it stands. The listed standard
// buttons get fixed English names, and the rest appear as their enum value in decimal, so
// QMessageBox::Close gives "2097152".
QString button_name(const ui::DialogButton& button) {
    switch (button.standard) {
        case QMessageBox::NoButton:
            return button.text;
        case QMessageBox::Save:
            return QStringLiteral("Save");
        case QMessageBox::Discard:
            return QStringLiteral("Discard");
        case QMessageBox::Cancel:
            return QStringLiteral("Cancel");
        case QMessageBox::Yes:
            return QStringLiteral("Yes");
        case QMessageBox::No:
            return QStringLiteral("No");
        case QMessageBox::Ok:
            return QStringLiteral("Ok");
        default:
            return QString::number(static_cast<int>(button.standard));
    }
}

}  // namespace

std::optional<std::filesystem::path> ScriptedDialogPort::open_file(QWidget*, const QString& title,
                                                                   const QString& filters) {
    return next({QStringLiteral("open_file"), title, filters});
}

std::optional<std::filesystem::path> ScriptedDialogPort::open_folder(QWidget*, const QString& title) {
    return next({QStringLiteral("open_folder"), title, QString()});
}

std::optional<std::filesystem::path> ScriptedDialogPort::save_file(QWidget*, const QString& title,
                                                                   const QString& suggested_name,
                                                                   const QString& filters) {
    // DialogCall has no field for the suggested name, so it goes to a list of its own. Both
    // entries are made before the event loop can run, so name i belongs to the i-th "save_file"
    // call.
    suggested_names_.push_back(suggested_name);
    return next({QStringLiteral("save_file"), title, filters});
}

void ScriptedDialogPort::information(QWidget*, const QString& title, const QString& text) {
    // The result is dropped, but a queued button is still used up. A test that queues a button for
    // a later question must queue one for this box as well.
    next_box({QStringLiteral("information"), title, text, QMessageBox::Ok});
}

bool ScriptedDialogPort::warning(QWidget*, const QString& title, const QString& text,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton default_button) {
    return next_box({QStringLiteral("warning"), title, text, buttons, default_button});
}

void ScriptedDialogPort::critical(QWidget*, const QString& title, const QString& text) {
    next_box({QStringLiteral("critical"), title, text, QMessageBox::Ok});
}

bool ScriptedDialogPort::question(QWidget*, const QString& title, const QString& text,
                                  QMessageBox::StandardButtons buttons,
                                  QMessageBox::StandardButton default_button) {
    return next_box({QStringLiteral("question"), title, text, buttons, default_button});
}

void ScriptedDialogPort::spin() {
    // Without a span the event loop does not run and open_ stays untouched, so open_questions()
    // does not count such a call.
    if (spin_span_.count() <= 0) return;
    ++open_;
    // A span clearly longer than a page timer's interval (coarse timers may
    // fire a little late) lets that timer fire underneath the question.
    auto fired = std::make_shared<bool>(false);
    // The flag is shared with the timer's lambda because the wait can end first, for instance with
    // a span above 30 seconds; a plain local would then be written after its lifetime.
    QTimer::singleShot(spin_span_, [fired] { *fired = true; });
    // A copy, so a spin_while_open() made from within the event loop cannot replace the predicate
    // while this wait is calling it.
    const auto settled = spin_settled_;
    // Past the deadline the answer comes anyway; the test's own checks fail then.
    (void)QTest::qWaitFor([&] { return *fired && (!settled || settled()); }, 30'000);
    --open_;
}

// The order is journal, hook, spin, answer. The queue is looked at last, so the hook, or anything
// the event loop runs, can still queue the button for this very box.
bool ScriptedDialogPort::next_box(BoxCall call) {
    boxes_.push_back(call);
    if (box_hook_) box_hook_(call);
    spin();
    if (box_answers_.empty()) return false;
    QMessageBox::StandardButton button = box_answers_.front();
    box_answers_.pop_front();
    // Ok and Yes alone mean acceptance. A queued Save or Discard gives false just as No does, and
    // so does an empty queue.
    return button == QMessageBox::Ok || button == QMessageBox::Yes;
}

ScriptedDialogPort::Answer ScriptedDialogPort::next(DialogCall call) {
    calls_.push_back(std::move(call));
    spin();
    // The caller cannot tell an empty queue from a queued cancel; the journal still shows that the
    // call was made.
    if (answers_.empty()) return std::nullopt;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<double> ScriptedDialogPort::ask_double(QWidget*, const QString& title, const QString& label,
                                                     double value, double min, double max, int decimals) {
    number_calls_.push_back({title, label, value, min, max, decimals});
    spin();
    if (numbers_.empty()) return std::nullopt;
    // The number comes back as queued, neither clamped to the range nor rounded to the decimals:
    // 12.5 queued for a maximum of 10 returns 12.5.
    const auto answer = numbers_.front();
    numbers_.pop_front();
    return answer;
}

std::optional<QString> ScriptedDialogPort::get_text(QWidget*, const QString& title, const QString& label,
                                                    const QString& text) {
    calls_.push_back({QStringLiteral("get_text"), title, QString(), label, QStringList{text}});
    spin();
    if (texts_.empty()) return std::nullopt;
    // A queued empty string is a real answer, distinct from a cancel, which is an empty optional.
    auto answer = std::move(texts_.front());
    texts_.pop_front();
    return answer;
}

std::optional<std::size_t> ScriptedDialogPort::ask(QWidget*, QMessageBox::Icon, const QString& title,
                                                   const QString& text,
                                                   const std::vector<ui::DialogButton>& buttons,
                                                   std::size_t default_button) {
    QStringList names;
    for (const ui::DialogButton& button : buttons) names << button_name(button);
    calls_.push_back({QStringLiteral("ask"), title, QString(), text, names, default_button});
    spin();
    if (asks_.empty()) return std::nullopt;
    // The index is not checked against the buttons, so a test must queue one below their count,
    // with 0 for the first.
    const auto answer = asks_.front();
    asks_.pop_front();
    return answer;
}

// Returns copies, which stay valid when later calls make the journal grow. Message boxes are
// journaled apart, so asking for "warning" here finds nothing.
std::vector<DialogCall> ScriptedDialogPort::calls_of(const QString& kind) const {
    std::vector<DialogCall> found;
    for (const DialogCall& call : calls_)
        if (call.kind == kind) found.push_back(call);
    return found;
}

}  // namespace vardant::test
