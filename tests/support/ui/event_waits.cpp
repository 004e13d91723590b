/*
 * Waits by running a nested event loop that a timer ends, then delivers pending deferred
 * deletions, so objects released during the wait are gone when it returns.
 */
#include "tests/support/ui/event_waits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vardant::test {

namespace {

constexpr int kCheckEveryMs = 5;

// As QTest's waits do: objects let go with deleteLater() go now.
void delete_later_ones() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

void run_events_for(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    delete_later_ones();
}

bool run_events_until(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // A condition that already holds starts no loop, though deferred deletions are still
    // delivered.
    if (!done()) {
        QEventLoop loop;
        QTimer check;
        check.setTimerType(Qt::PreciseTimer);
        check.setInterval(kCheckEveryMs);
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            // The deadline is looked at only on a tick, so a 12 ms limit ends at about 15 ms.
            if (done() || deadline.hasExpired()) loop.quit();
        });
        check.start();
        loop.exec();
    }
    delete_later_ones();
    // Asked again after the deletions, so done must bear repeated calls and may not refer to an
    // object they destroy.
    return done();
}

bool run_events_until_exposed(QWidget* widget, int ms) {
    QWidget* window = widget->window();
    if (window->windowHandle() == nullptr) return false;
    return run_events_until(
        [window] { return window->windowHandle() != nullptr && window->windowHandle()->isExposed(); }, ms);
}

}  // namespace vardant::test
