#pragma once
#include <QApplication>

namespace vardant::ui {

// The windowed program's application object. An exception escaping an event
// handler or a slot would otherwise unwind through Qt and end the process;
// here it becomes a crash report and the event counts as not handled. The
// wheel over scrolled pages scrolls them (wheel_focus_guard.h).
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace vardant::ui
