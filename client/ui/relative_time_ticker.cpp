/*
 * Ties a repeating timer to a widget's visibility through an event filter, which starts it on Show
 * and stops it on Hide.
 */
#include "client/ui/relative_time_ticker.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace vardant::ui {

RelativeTimeTicker::RelativeTimeTicker(QWidget* list, std::chrono::milliseconds interval,
                                       std::function<void()> refresh)
    : QObject(list), timer_(new QTimer(this)) {
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, std::move(refresh));
    list->installEventFilter(this);
    // A list that is already visible sends no Show event for it, so the timer starts here.
    if (list->isVisible()) timer_->start();
}

bool RelativeTimeTicker::running() const { return timer_->isActive(); }

bool RelativeTimeTicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) timer_->start();
    if (event->type() == QEvent::Hide) timer_->stop();
    return QObject::eventFilter(watched, event);
}

}  // namespace vardant::ui
