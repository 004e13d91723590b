/*
 * Shows one crash report in a modal window and lets the user copy or save it. Both actions read
 * the same `report_` string, not the text view. The copy and save buttons are each paired with
 * their label and a one-shot timer, so a click can swap the label for a result and the timer can
 * put it back. The pairs are built in the constructor before the click signals are connected,
 * because the click handlers write to them.
 */
#include "client/ui/dialogs/crash_dialog.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "client/core/chat_time.h"
#include "client/core/clock.h"
#include "client/core/crash_handler.h"

namespace vardant::ui {

namespace {

constexpr std::chrono::milliseconds kFeedbackDuration{2000};

QString choose_with_file_dialog(QWidget* parent, const QString& proposed_name) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Save Crash Report"), proposed_name,
                                        QStringLiteral("Text Files (*.txt);;All Files (*)"));
}

}  // namespace

CrashDialog::CrashDialog(std::string report, QWidget* parent)
    : CrashDialog(std::move(report), system_clock(), parent) {}

// `clock` is kept by reference and read again at each save, so it must outlive the dialog.
CrashDialog::CrashDialog(std::string report, Clock& clock, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), clock_(clock), choose_path_(choose_with_file_dialog) {
    setWindowTitle(QStringLiteral("Vardant — Unexpected Error"));
    setMinimumSize(700, 500);
    // Adding to windowFlags() keeps the flags QDialog has already set; assigning the hint alone
    // would drop them.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* intro =
        new QLabel(QStringLiteral("An unexpected error occurred. The report below contains diagnostic "
                                  "information that can help resolve the issue.\n"
                                  "No personal data is included."),
                   this);
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("font-size: 13px; padding: 4px;"));
    layout->addWidget(intro);

    auto* view = new QPlainTextEdit(this);
    view->setReadOnly(true);
    view->setPlainText(QString::fromStdString(report_));
    QFont font(QStringLiteral("Consolas"), 9);
    // Where that font is missing, a fixed-width one keeps the report's columns aligned.
    font.setStyleHint(QFont::Monospace);
    view->setFont(font);
    view->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #1e1e1e; color: #d4d4d4; border: 1px solid #555; "
                       "border-radius: 4px; padding: 8px; }"));
    // The stretch factor gives the report view the extra height when the window grows.
    layout->addWidget(view, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // add_button has to run first, since make_feedback takes the label to restore from the
    // button's current text.
    copy_feedback_ = make_feedback(add_button(QStringLiteral("Copy to Clipboard")));
    save_feedback_ = make_feedback(add_button(QStringLiteral("Save to File")));
    QPushButton* close = add_button(QStringLiteral("Close"));
    for (QPushButton* button : {copy_feedback_.button, save_feedback_.button, close})
        buttons->addWidget(button);

    connect(copy_feedback_.button, &QPushButton::clicked, this, &CrashDialog::copy_report);
    connect(save_feedback_.button, &QPushButton::clicked, this, &CrashDialog::save_report);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// An empty chooser is allowed: save_report then gets an empty path and returns, as it does after a
// cancel.
void CrashDialog::set_save_path_chooser(SavePathChooser chooser) { choose_path_ = std::move(chooser); }

void CrashDialog::set_feedback_duration(std::chrono::milliseconds duration) {
    for (ButtonFeedback* feedback : {&copy_feedback_, &save_feedback_}) {
        feedback->revert->setInterval(static_cast<int>(duration.count()));
    }
}

QPushButton* CrashDialog::add_button(const QString& label) {
    auto* button = new QPushButton(label, this);
    button->setCursor(Qt::PointingHandCursor);
    // Buttons in a QDialog are auto-default unless told otherwise, so Enter could press one of
    // them.
    button->setAutoDefault(false);
    return button;
}

CrashDialog::ButtonFeedback CrashDialog::make_feedback(QPushButton* button) {
    ButtonFeedback feedback{button, button->text(), new QTimer(this)};
    feedback.revert->setSingleShot(true);
    feedback.revert->setInterval(static_cast<int>(kFeedbackDuration.count()));
    // The label is captured by value, so the lambda does not depend on where the returned struct
    // is stored. With the button as context object, the connection ends when the button is
    // destroyed.
    connect(feedback.revert, &QTimer::timeout, button,
            [button, label = feedback.label] { button->setText(label); });
    return feedback;
}

// Restarting the timer extends the message: with 2000 ms, a second click 1500 ms after the first
// brings the label back 3500 ms after the first. With `keep` the timer is stopped, so a revert
// still pending from an earlier success cannot wipe out the new text.
void CrashDialog::show_feedback(ButtonFeedback& feedback, const QString& text, bool keep) {
    feedback.button->setText(text);
    if (keep) {
        feedback.revert->stop();
    } else {
        feedback.revert->start();
    }
}

void CrashDialog::copy_report() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(QString::fromStdString(report_));
    }
    show_feedback(copy_feedback_, QStringLiteral("Copied!"), false);
}

void CrashDialog::save_report() {
    const QString proposed = QString::fromStdString(crash_handler::crash_file_name(clock_.local_now().time));
    const QString path = choose_path_ ? choose_path_(this, proposed) : QString();
    if (path.isEmpty()) return;

    // The report's own bytes are written, so the file holds exactly what the reporter produced.
    QFile file(path);
    const auto size = static_cast<qint64>(report_.size());
    // The checks stop at the first failure, and a short write counts as one. flush() pushes the
    // buffered bytes out here, so an error at that point is still reported instead of passing
    // unnoticed in close(). The error text stays on the button until a later save succeeds.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(report_.data(), size) != size ||
        !file.flush()) {
        show_feedback(save_feedback_, QStringLiteral("Error: ") + file.errorString(), true);
        return;
    }
    file.close();
    show_feedback(save_feedback_, QStringLiteral("Saved!"), false);
}

}  // namespace vardant::ui
