/*
 * Gives the crash handler a presenter that can show a report at once or queue it for the GUI
 * thread. The application owns the presenter, and g_registered tracks it until its destructor
 * withdraws it from the handler.
 */
#include "client/ui/dialogs/qt_crash_presenter.h"

#include <QApplication>
#include <QThread>

#include "client/core/crash_handler.h"
#include "client/ui/dialogs/crash_dialog.h"

namespace vardant::ui {

namespace {

class QtCrashPresenter final : public QObject, public crash_handler::CrashPresenter {
public:
    explicit QtCrashPresenter(QApplication& app) : QObject(&app) {}
    ~QtCrashPresenter() override;

    bool on_gui_thread() const override { return QThread::currentThread() == thread(); }

    bool show_and_wait(const std::string& report) override {
        if (QCoreApplication::instance() == nullptr || QCoreApplication::closingDown()) return false;
        CrashDialog dialog(report);
        dialog.exec();
        return true;
    }

    // The lambda copies the report because it runs after this call has returned; true means only
    // that it was queued.
    bool queue_show(const std::string& report) override {
        return QMetaObject::invokeMethod(
            this, [this, report] { show_and_wait(report); }, Qt::QueuedConnection);
    }
};

// Touched only on the GUI thread.
QtCrashPresenter* g_registered = nullptr;

QtCrashPresenter::~QtCrashPresenter() {
    if (g_registered != this) return;
    crash_handler::set_presenter(nullptr);
    g_registered = nullptr;
}

// Runs at the start of the application's destruction, before its widgets go.
void unregister_presenter() { delete g_registered; }

}  // namespace

void set_qt_app(QApplication& app) {
    // The old presenter goes first, so its destructor cannot clear the new registration.
    unregister_presenter();
    g_registered = new QtCrashPresenter(app);
    crash_handler::set_presenter(g_registered);
    // Removing before adding keeps the routine listed once after repeated calls.
    qRemovePostRoutine(unregister_presenter);
    qAddPostRoutine(unregister_presenter);
}

}  // namespace vardant::ui
