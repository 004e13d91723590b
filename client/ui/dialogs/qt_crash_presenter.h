#pragma once
class QApplication;

namespace vardant::ui {

// Registers the application with the crash reporter: from then on the first
// report of the run opens the crash dialog on the GUI thread instead of being
// saved to a file. The registration ends when the application is destroyed.
void set_qt_app(QApplication& app);

}  // namespace vardant::ui
