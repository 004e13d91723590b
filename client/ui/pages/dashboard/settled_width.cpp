#include "client/ui/pages/dashboard/settled_width.h"

#include <QEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace vardant::ui {

SettledWidth::SettledWidth(QTextEdit& log, std::chrono::milliseconds settle, std::function<void()> apply)
    : QObject(&log), log_(log), timer_(new QTimer(this)), apply_(std::move(apply)) {
    log_.setLineWrapMode(QTextEdit::FixedPixelWidth);
    log_.setLineWrapColumnOrWidth(log_.viewport()->width());
    timer_->setSingleShot(true);
    timer_->setInterval(static_cast<int>(settle.count()));
    connect(timer_, &QTimer::timeout, this, [this] { apply_(); });
    // The viewport's size is the lines' width; the log's own show is when it
    // is no longer hidden.
    log_.viewport()->installEventFilter(this);
    log_.installEventFilter(this);
}

bool SettledWidth::settled() const { return log_.viewport()->width() == log_.lineWrapColumnOrWidth(); }

void SettledWidth::stop() { timer_->stop(); }

bool SettledWidth::eventFilter(QObject* watched, QEvent* event) {
    const bool resized = watched == log_.viewport() && event->type() == QEvent::Resize;
    const bool shown = watched == &log_ && event->type() == QEvent::Show;
    if ((resized || shown) && !settled()) {
        if (shown || !log_.isVisible() || log_.document()->isEmpty()) {
            timer_->stop();
            apply_();
        } else {
            timer_->start();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vardant::ui
