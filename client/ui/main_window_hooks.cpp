// Members whose work belongs to the update flow and the notification delivery.
// The window already calls them where those flows hook in; until the flows are
// built they do nothing.
#include "client/ui/main_window.h"

namespace vardant::ui {

void MainWindow::_on_update_available(const updater::UpdateAvailable&) {}
void MainWindow::_on_update_progress(const updater::UpdateProgress&) {}
void MainWindow::_on_update_ready(const updater::UpdateReady&) {}
void MainWindow::_on_update_error(const updater::UpdateError&) {}
void MainWindow::_on_update_icon_clicked() {}
void MainWindow::_on_update_restart() {}
void MainWindow::open_changelog_dialog() {}
void MainWindow::_check_pending_remind() {}
void MainWindow::_on_new_notification(const notifications::Notification&) {}
void MainWindow::_update_badge() {}

}  // namespace vardant::ui
