#pragma once
// Hands a worker's result to the GUI thread: the function runs there on a
// later turn of the event loop, and only while the widget still exists, so a
// late answer for a view that is gone is dropped.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <utility>

namespace vardant::ui {

template <class Widget, class Fn>
void post_to_gui(QPointer<Widget> target, Fn fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [target, fn = std::move(fn)]() mutable {
            if (target) fn(target.data());
        },
        Qt::QueuedConnection);
}

}  // namespace vardant::ui
