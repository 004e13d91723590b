/*
 * Builds a centred column of an error message and a retry button, with equal stretches above and
 * below that keep the pair in the middle. A click is only passed on as retry_clicked. The text
 * lives in the label alone: set_message writes it and message reads it back.
 */
#include "client/ui/widgets/load_failure_notice.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/ui/theme.h"

namespace vardant::ui {

LoadFailureNotice::LoadFailureNotice(QWidget* parent)
    : QWidget(parent), message_(new QLabel(this)), retry_(new QPushButton(QStringLiteral("Retry"), this)) {
    setObjectName(QStringLiteral("loadFailure"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    column->addStretch(1);
    message_->setObjectName(QStringLiteral("loadFailureMessage"));
    // A label left to itself detects rich text, so an error message that contains markup would be
    // rendered instead of shown as written.
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignCenter);
    message_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(theme::ERROR));
    column->addWidget(message_);
    retry_->setObjectName(QStringLiteral("loadFailureRetry"));
    retry_->setCursor(Qt::PointingHandCursor);
    retry_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 12px; background: transparent;"
                                         " border: 1px solid %2; border-radius: 3px; padding: 3px 14px; }"
                                         "QPushButton:hover { border-color: %1; }")
                              .arg(theme::ACCENT, theme::BORDER_HOVER));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(retry_, &QPushButton::clicked, this, &LoadFailureNotice::retry_clicked);
    // Showing a parent also shows its children unless they were hidden explicitly, so this hide
    // lasts until the notice is asked for.
    if (parent != nullptr) hide();
}

void LoadFailureNotice::set_message(const QString& message) { message_->setText(message); }

void LoadFailureNotice::show_failure(const QString& message) {
    set_message(message);
    show();
    raise();
}

QString LoadFailureNotice::message() const { return message_->text(); }

}  // namespace vardant::ui
