/*
 * A widget that paints as a plain QWidget: its handlers for catch-up, ingestion and update events
 * leave it unchanged, size text comes back empty and a percentage is 0.
 */
#include "client/ui/status_bar.h"

namespace vardant::ui {

StatusBar::StatusBar(AppSignals*, QWidget* parent) : QWidget(parent) {}
QString StatusBar::_format_size(double) { return {}; }
int StatusBar::percent_of(double, double) { return 0; }
void StatusBar::_on_catchup_progress(const chat::CatchupProgress&) {}
void StatusBar::_on_catchup_complete() {}
void StatusBar::_on_ingestion_status(const ingestion::IngestionStatus&) {}
void StatusBar::_on_update_available(const updater::UpdateAvailable&) {}
void StatusBar::_on_update_progress(const updater::UpdateProgress&) {}
void StatusBar::_on_update_ready(const updater::UpdateReady&) {}
void StatusBar::_on_update_error(const updater::UpdateError&) {}
void StatusBar::paintEvent(QPaintEvent* event) { QWidget::paintEvent(event); }
void StatusBar::show_update_text(const QString&, bool) {}

}  // namespace vardant::ui
