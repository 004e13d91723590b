// The window's share of the notifications: the manager and its polls, the
// bell's count, and what each new notification does on the GUI thread.
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/notifications/manager.h"
#include "client/platform/desktop_shell.h"
#include "client/ui/app_signals.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/tray_port.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/notification_center.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>

namespace vardant::ui {

// The manager comes first because the subscription, the callback and both polls use it. A new
// notification travels from the manager to the bus, from there to the bridge's signal, and ends in
// on_new_notification. Without a web client the manager is given null.
void MainWindow::setup_notifications(const ShellTiming& timing) {
    std::shared_ptr<api::VardantClient> client =
        services_.has_vardant_client() ? services_.vardant_client() : nullptr;
    notif_manager_ = std::make_shared<notifications::NotificationManager>(
        services_.settings(), services_.bus(), std::move(client),
        notifications::NotificationOptions{&services_.clock()});

    connect(sidebar_, &IconSidebar::notification_clicked, this, &MainWindow::toggle_notification_center);
    notifications_live_ = std::make_unique<Subscription>(services_.bus(), chat::catchup_complete_event,
                                                         [manager = notif_manager_] { manager->set_live(); });
    // Runs on the thread that made the notification; the bridge brings it to the GUI thread.
    notif_manager_->on_notification(
        [&bus = services_.bus()](const notifications::Notification& notification) {
            bus.publish(notifications::notification_event, notification);
        });
    connect(&signals_, &AppSignals::notification, this, &MainWindow::on_new_notification);

    notif_poll_timer_ = new QTimer(this);
    connect(notif_poll_timer_, &QTimer::timeout, this, &MainWindow::poll_server_notifications);
    // The first poll comes after one full period, not at once.
    notif_poll_timer_->start(timing.notification_poll);
    stream_poll_timer_ = new QTimer(this);
    connect(stream_poll_timer_, &QTimer::timeout, this, &MainWindow::poll_streams);
    stream_poll_timer_->start(timing.stream_poll);
}

// A slow service gets no second poll of a kind while the first still waits.
// Daemon threads: the process's exit must not wait for a web call.
void MainWindow::poll_server_notifications() {
    // A skipped tick is not made up for. With a period of 60 seconds and a call that starts at 60
    // and takes 150, the ticks at 120 and 180 do nothing and the one at 240 starts the next poll.
    // The thread holds the manager itself rather than the window.
    if (notif_poll_.alive()) return;
    notif_poll_ = start_thread(
        "notif-poll", [manager = notif_manager_] { manager->poll_server_notifications(); }, true);
}

void MainWindow::poll_streams() {
    if (stream_poll_.alive()) return;
    stream_poll_ = start_thread(
        "stream-poll", [manager = notif_manager_] { manager->poll_streams(); }, true);
}

// Built once, on the first call, and owned by the window as its child. The connection is made
// along with it, so reading notifications in the panel updates the count once per signal.
NotificationCenter& MainWindow::notification_center() {
    if (!notification_center_) {
        notification_center_ = new NotificationCenter(
            NotificationCenterArgs{*notif_manager_, services_, config_path_, url_opener_}, this);
        notification_center_->hide();
        connect(notification_center_, &NotificationCenter::read_state_changed, this,
                &MainWindow::update_badge);
    }
    return *notification_center_;
}

void MainWindow::toggle_notification_center() {
    // Until this first assignment the pointer is null, and the resize handler and the press filter
    // pass over the panel.
    if (!notif_panel_) notif_panel_ = &notification_center();
    if (notif_panel_->isVisible()) {
        notif_panel_->hide();
        return;
    }
    // Placed anew at each opening, because the resize handler moves only a visible panel.
    notif_panel_->move(
        theme::SIDEBAR_WIDTH,
        std::max(theme::TITLE_BAR_HEIGHT, height() - theme::STATUS_BAR_HEIGHT - notif_panel_->height()));
    notif_panel_->show();
    notif_panel_->raise();
}

// The count is read from the manager each time rather than added up here, so it is right both
// after a new notification and after some were read.
void MainWindow::update_badge() {
    const int count = static_cast<int>(notif_manager_->get_unread_count());
    sidebar_->set_unread_count(count);
    if (search_overlay_) search_overlay_->set_unread_count(count);
}

void MainWindow::on_new_notification(const notifications::Notification& notification) {
    update_badge();
    // A panel not built yet reads the notifications when it first shows.
    if (notification_center_) notification_center_->refresh();
    // The flash depends only on the window being inactive; the toast and sound settings do not
    // affect it.
    if (!isActiveWindow()) flash_taskbar();
    const AppConfig& config = services_.settings();
    if (config.notification_toast_enabled()) {
        // The overlay's toast is used only while the game has the focus and a toast manager is
        // set. If either is lacking, the message goes to the tray, with its body cut to 200
        // characters and shown for 5000 ms.
        if (overlay_manager_ && overlay_manager_->game_focused() && toast_manager_) {
            toast_manager_->show_toast(notification);
        } else if (tray_) {
            tray_->show_message(QString::fromStdString(notification.title),
                                first_characters(QString::fromStdString(notification.body), 200),
                                QSystemTrayIcon::Information, 5000);
        }
    }
    if (config.notification_sound_enabled()) play_notification_sound();
}

void MainWindow::flash_taskbar() {
    // The fallback's duration of 0 keeps the alert going until the window becomes active.
    if (!desktop_shell_.flash_window(static_cast<platform::NativeWindow>(winId())))
        QApplication::alert(this, 0);
}

void MainWindow::play_notification_sound() {
    if (!sound_checked_) {
        // Looked for once: a file added later is not picked up in this run.
        sound_checked_ = true;
        std::error_code error;
        // The overload with an error code does not throw when the path cannot be resolved.
        const std::filesystem::path wav =
            std::filesystem::absolute(AppPaths::get().package_dir / "assets" / "notification.wav", error);
        sound_effect_ = make_sound_(wav, [this] { sound_silent_ = true; });
    }
    // Tested after the player is made, so a failure reported while it was being made already
    // silences this first call. Nothing here resets the flag, so later calls stay silent too.
    if (sound_effect_ && !sound_silent_) sound_effect_->play();
}

}  // namespace vardant::ui
