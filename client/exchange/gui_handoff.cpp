/*
 * Wraps each function in a custom event and posts it to a single receiver object, whose
 * customEvent runs it on the thread of the QCoreApplication. The receiver is made once, by
 * whichever call comes first, and that application must exist by then.
 */
#include "client/exchange/gui_handoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <utility>

namespace vardant::exchange {

namespace {

const QEvent::Type kHandoff = static_cast<QEvent::Type>(QEvent::registerEventType());

class HandoffEvent : public QEvent {
public:
    explicit HandoffEvent(std::function<void()> fn) : QEvent(kHandoff), fn(std::move(fn)) {}
    std::function<void()> fn;
};

class Dispatcher : public QObject {
protected:
    void customEvent(QEvent* event) override {
        if (event->type() == kHandoff) static_cast<HandoffEvent*>(event)->fn();
    }
};

// Lives for the whole process, so a late worker never posts to a deleted receiver.
QObject& dispatcher() {
    static Dispatcher* const instance = [] {
        auto* made = new Dispatcher;
        // Qt moves an object only from the thread it belongs to, here the creating one.
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *instance;
}

}  // namespace

void prepare_gui_handoff() { dispatcher(); }

void post_to_gui(std::function<void()> fn) {
    QCoreApplication::postEvent(&dispatcher(), new HandoffEvent(std::move(fn)));
}

}  // namespace vardant::exchange
