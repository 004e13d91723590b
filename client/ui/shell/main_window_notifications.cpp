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

void MainWindow::_setup_notifications(const ShellTiming& timing) {
    std::shared_ptr<api::VardantClient> client =
        _services.has_vardant_client() ? _services.vardant_client() : nullptr;
    _notif_manager = std::make_shared<notifications::NotificationManager>(
        _services.settings(), _services.bus(), std::move(client),
        notifications::NotificationOptions{&_services.clock()});

    _notification_center = new NotificationCenter(
        NotificationCenterArgs{*_notif_manager, _services, _config_path, _url_opener}, this);
    _notification_center->hide();
    _notif_panel = _notification_center;

    connect(_sidebar, &IconSidebar::notification_clicked, this, &MainWindow::_toggle_notification_center);
    notifications_live_ = std::make_unique<Subscription>(_services.bus(), chat::catchup_complete_event,
                                                         [manager = _notif_manager] { manager->set_live(); });
    // Runs on the thread that made the notification; the bridge brings it to the GUI thread.
    _notif_manager->on_notification(
        [&bus = _services.bus()](const notifications::Notification& notification) {
            bus.publish(notifications::notification_event, notification);
        });
    connect(&_signals, &AppSignals::notification, this, &MainWindow::_on_new_notification);
    connect(_notification_center, &NotificationCenter::read_state_changed, this, &MainWindow::update_badge);

    _notif_poll_timer = new QTimer(this);
    connect(_notif_poll_timer, &QTimer::timeout, this, &MainWindow::_poll_server_notifications);
    _notif_poll_timer->start(timing.notification_poll);
    _stream_poll_timer = new QTimer(this);
    connect(_stream_poll_timer, &QTimer::timeout, this, &MainWindow::_poll_streams);
    _stream_poll_timer->start(timing.stream_poll);
}

// A slow service gets no second poll of a kind while the first still waits.
// Daemon threads: the process's exit must not wait for a web call.
void MainWindow::_poll_server_notifications() {
    if (notif_poll_.alive()) return;
    notif_poll_ = start_thread(
        "notif-poll", [manager = _notif_manager] { manager->poll_server_notifications(); }, true);
}

void MainWindow::_poll_streams() {
    if (stream_poll_.alive()) return;
    stream_poll_ = start_thread(
        "stream-poll", [manager = _notif_manager] { manager->poll_streams(); }, true);
}

void MainWindow::_toggle_notification_center() {
    if (!_notif_panel) return;
    if (_notif_panel->isVisible()) {
        _notif_panel->hide();
        return;
    }
    _notif_panel->move(
        theme::SIDEBAR_WIDTH,
        std::max(theme::TITLE_BAR_HEIGHT, height() - theme::STATUS_BAR_HEIGHT - _notif_panel->height()));
    _notif_panel->show();
    _notif_panel->raise();
}

void MainWindow::update_badge() {
    const int count = static_cast<int>(_notif_manager->get_unread_count());
    _sidebar->set_unread_count(count);
    if (_search_overlay) _search_overlay->set_unread_count(count);
}

void MainWindow::_on_new_notification(const notifications::Notification& notification) {
    update_badge();
    _notification_center->refresh();
    if (!isActiveWindow()) _flash_taskbar();
    const AppConfig& config = _services.settings();
    if (config.notification_toast_enabled()) {
        if (_overlay_manager && _overlay_manager->game_focused() && _toast_manager) {
            _toast_manager->show_toast(notification);
        } else if (_tray) {
            _tray->show_message(QString::fromStdString(notification.title),
                                first_characters(QString::fromStdString(notification.body), 200),
                                QSystemTrayIcon::Information, 5000);
        }
    }
    if (config.notification_sound_enabled()) _play_notification_sound();
}

void MainWindow::_flash_taskbar() {
    if (!_desktop_shell.flash_window(static_cast<platform::NativeWindow>(winId())))
        QApplication::alert(this, 0);
}

void MainWindow::_play_notification_sound() {
    if (!_sound_checked) {
        // Looked for once: a file added later is not picked up in this run.
        _sound_checked = true;
        std::error_code error;
        const std::filesystem::path wav =
            std::filesystem::absolute(AppPaths::get().package_dir / "assets" / "notification.wav", error);
        _sound_effect = make_sound_(wav, [this] { _sound_silent = true; });
    }
    if (_sound_effect && !_sound_silent) _sound_effect->play();
}

}  // namespace vardant::ui
