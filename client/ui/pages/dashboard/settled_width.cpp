#include "client/ui/pages/dashboard/settled_width.h"

#include <QEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

namespace vardant::ui {

SettledWidth::SettledWidth(QTextEdit& log, std::chrono::milliseconds settle, std::function<void()> apply)
    : QObject(&log),
      log_(log),
      settle_(settle),
      log_size_(log.size()),
      timer_(new QTimer(this)),
      apply_(std::move(apply)) {
    log_.setLineWrapMode(QTextEdit::FixedPixelWidth);
    log_.setLineWrapColumnOrWidth(log_.viewport()->width());
    timer_->setSingleShot(true);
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
    if (!resized && !shown) return QObject::eventFilter(watched, event);
    // A drag of the window's edge resizes the log; its scroll bar coming or
    // going changes the room inside it, which the lines should take at once
    // (not from within the layout that brought the bar, though). A bar that
    // comes or goes with a step of a drag waits with the drag.
    const bool log_resized = log_.size() != log_size_;
    log_size_ = log_.size();
    const bool dragging = timer_->isActive() && timer_->interval() != 0;
    if (!settled()) {
        if (shown || !log_.isVisible() || log_.document()->isEmpty()) {
            timer_->stop();
            apply_();
        } else {
            timer_->start(log_resized || dragging ? settle_ : std::chrono::milliseconds(0));
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vardant::ui
