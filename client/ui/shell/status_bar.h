#pragma once
// The status bar below the page stack: the chat-log catch-up, the number of
// uploads waiting, and the self-update's progress as a button that restarts
// into a staged update. Fed by AppSignals; GUI thread only.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "client/chat_parser/chat_records.h"
#include "client/ingestion/ingestion_events.h"
#include "client/updater/update_events.h"

namespace vardant::ui {

class AppSignals;

class StatusBar : public QWidget {
    Q_OBJECT

public:
    // Without `app_signals` the bar stays empty.
    explicit StatusBar(AppSignals* app_signals, QWidget* parent = nullptr);

    // "512 B", "2 KB", "5 MB", "3.0 GB": whole numbers up to MB, one decimal
    // in GB, rounded half to even without the locale.
    static QString format_size(double bytes);
    // floor(100 * done / total); 0 when total is 0 or less.
    static int percent_of(double done, double total);

    void on_catchup_progress(const chat::CatchupProgress& progress);
    void on_catchup_complete();
    void on_ingestion_status(const ingestion::IngestionStatus& status);
    void on_update_available(const updater::UpdateAvailable& update);
    void on_update_progress(const updater::UpdateProgress& progress);
    void on_update_ready(const updater::UpdateReady& ready);
    void on_update_error(const updater::UpdateError& error);

    QLabel* catchup_label_ = nullptr;
    QLabel* upload_label_ = nullptr;
    QPushButton* update_btn_ = nullptr;

Q_SIGNALS:
    // A click on the update button (enabled once an update is staged).
    void update_restart_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show_update_text(const QString& text, bool enabled);
};

}  // namespace vardant::ui
