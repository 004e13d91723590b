// Members whose work belongs to the update flow.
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

}  // namespace vardant::ui
