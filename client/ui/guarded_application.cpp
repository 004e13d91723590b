/*
 * Runs event dispatch inside a catch-all, so one throwing handler does not stop the loop.
 */
#include "client/ui/guarded_application.h"

#include "client/core/crash_handler.h"
#include "client/ui/wheel_focus_guard.h"

namespace vardant::ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    installEventFilter(new WheelFocusGuard(this));
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must run inside the catch block, where the exception is still the current one.
        crash_handler::report_current_exception();
        return false;
    }
}

}  // namespace vardant::ui
