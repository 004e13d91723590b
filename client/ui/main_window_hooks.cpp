// Members whose work belongs to the notification delivery. The window already
// calls them where that flow hooks in; until it is built they do nothing.
#include "client/ui/main_window.h"

namespace vardant::ui {

void MainWindow::_on_new_notification(const notifications::Notification&) {}
void MainWindow::_update_badge() {}

}  // namespace vardant::ui
