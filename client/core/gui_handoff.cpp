#include "client/core/gui_handoff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace vardant {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::unique_ptr<GuiTask>> tasks;
};

Queue& queue() {
    static Queue instance;
    return instance;
}

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

// Each wake event runs the oldest waiting task, so one event runs one task
// and the order of posting is kept.
class Dispatcher final : public QObject {
protected:
    void customEvent(QEvent* /*event*/) override {
        std::unique_ptr<GuiTask> task;
        {
            const std::lock_guard lock(queue().mutex);
            if (queue().tasks.empty()) return;
            task = std::move(queue().tasks.front());
            queue().tasks.pop_front();
        }
        task->run();
    }
};

// Lives for the whole process, so a late worker never posts to a deleted receiver.
QObject* dispatcher(QCoreApplication* app) {
    static QObject* const instance = [app] {
        auto* made = new Dispatcher;
        made->moveToThread(app->thread());
        return made;
    }();
    return instance;
}

}  // namespace

bool on_gui_thread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

void prepare_gui_handoff() {
    if (QCoreApplication* app = QCoreApplication::instance()) dispatcher(app);
}

bool post_gui_task(std::unique_ptr<GuiTask> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || !task) return false;
    QObject* receiver = dispatcher(app);
    {
        const std::lock_guard lock(queue().mutex);
        queue().tasks.push_back(std::move(task));
    }
    QCoreApplication::postEvent(receiver, new QEvent(kWake));
    return true;
}

}  // namespace vardant
