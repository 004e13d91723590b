// The tray icon and its messages, bringing the window forward, Quit and the
// shutdown clean-up, the permission prompt, and the glue from search results
// and wiki requests to wiki navigation or a page of the web site.
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/main_window_log.h"

#include "client/api/api_events.h"
#include "client/api/url_encoding.h"
#include "client/auth/oauth_client.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/notifications/manager.h"
#include "client/platform/desktop_shell.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/entity_types.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/page_base.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/tray_port.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace vardant::ui {

namespace {

// Integer division rounding down, also for a window larger than the area.
int floor_div(int value, int divisor) {
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::string text_field(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void MainWindow::set_search_overlay(UnreadIndicator* overlay) { _search_overlay = overlay; }
void MainWindow::set_overlay_manager(OverlayControl* manager) { _overlay_manager = manager; }
void MainWindow::set_toast_manager(ToastPresenter* toast_manager) { _toast_manager = toast_manager; }

void MainWindow::_setup_tray() {
    tray_holder_ = make_tray_ ? make_tray_() : std::make_unique<QtTrayPort>();
    _tray = tray_holder_.get();
    _tray->set_tool_tip(QStringLiteral("Vardant"));
    _tray->set_icon(icons::vardant_logo_icon(32));

    _tray_menu = new QMenu(this);
    _tray_menu->addAction(QStringLiteral("Show"), this, &MainWindow::_show_window);
    _tray_menu->addSeparator();
    _tray_menu->addAction(QStringLiteral("Quit"), this, &MainWindow::_quit);
    _tray->set_menu(_tray_menu);

    connect(_tray, &TrayPort::activated, this, &MainWindow::_on_tray_activated);
    connect(_tray, &TrayPort::message_clicked, this, &MainWindow::_on_tray_message_clicked);
    _tray->show();

    connect(&_signals, &AppSignals::new_news_post, this, &MainWindow::_on_new_news_post);
    connect(&_signals, &AppSignals::update_available, this, &MainWindow::_on_update_available);
    connect(&_signals, &AppSignals::update_progress, this, &MainWindow::_on_update_progress);
    connect(&_signals, &AppSignals::update_ready, this, &MainWindow::_on_update_ready);
    connect(&_signals, &AppSignals::update_error, this, &MainWindow::_on_update_error);

    _remind_timer = new QTimer(this);
    _remind_timer->setSingleShot(true);
    connect(_remind_timer, &QTimer::timeout, this, &MainWindow::_send_update_reminder_toast);
    _check_pending_remind();
}

void MainWindow::_on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    if (isVisible())
        hide();
    else
        _show_window();
}

void MainWindow::_show_window() {
    showNormal();
    activateWindow();
}

void MainWindow::_on_tray_message_clicked() {
    _show_window();
    _sidebar->set_active_no_emit(PAGE_DASHBOARD);
    _pages->setCurrentIndex(PAGE_DASHBOARD);
}

void MainWindow::_on_new_news_post(const QString& title, const QString& summary) {
    if (_tray) _tray->show_message(title, first_characters(summary, 200), QSystemTrayIcon::Information, 5000);
}

void MainWindow::_quit() {
    _save_geometry();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::bring_to_front() {
    showNormal();
    raise();
    activateWindow();
    _desktop_shell.force_foreground(static_cast<platform::NativeWindow>(winId()));
}

void MainWindow::bring_to_front_on_screen(QScreen* screen) {
    if (screen && !screen->geometry().contains(geometry().center())) {
        const QRect area = screen->availableGeometry();
        move(area.x() + floor_div(area.width() - width(), 2),
             area.y() + floor_div(area.height() - height(), 2));
    }
    bring_to_front();
}

void MainWindow::cleanup() {
    // No new poll starts once shutting down; the window's end waits for those under way.
    if (_notif_poll_timer) _notif_poll_timer->stop();
    if (_stream_poll_timer) _stream_poll_timer->stop();
    for (const int index : _page_created) {
        if (auto* page = qobject_cast<PageBase*>(_pages->widget(index))) page->cleanup();
    }
    if (_notif_manager) _notif_manager->cleanup();
    _sidebar->cleanup();
}

void MainWindow::_on_api_scope_error(const api::ApiScopeErrorEvent&) {
    bool accepted = _dialogs.warning(this, QStringLiteral("Permissions Update Required"),
                                     QStringLiteral("The app has been updated with new features that require "
                                                    "additional permissions.\n\nPlease log in again to grant "
                                                    "the new permissions."),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (!accepted || !_services.has_oauth_client()) return;
    std::shared_ptr<auth::OAuthClient> oauth = _services.oauth_client();
    oauth->logout();
    start_thread(
        "auth-relogin",
        [oauth] {
            // Anything escaping would end the thread through the crash
            // reporter's dialog; a failed sign-in only leaves the user signed out.
            try {
                oauth->login();
            } catch (const std::exception& error) {
                main_window_log().error("Re-login failed: {}", error.what());
            } catch (...) {
                main_window_log().error("Re-login failed: {}", "unknown error");
            }
        },
        true);
}

void MainWindow::_on_recording_stopped(const QString& reason) {
    _dialogs.warning(this, QStringLiteral("Chat Recording Stopped"),
                     QStringLiteral("New chat lines are no longer recorded.\n\n%1\n\n"
                                    "Each new chat line tries again from the line where recording stopped.")
                         .arg(reason));
}

void MainWindow::open_site_link(const std::string& url) { open_web_link(_url_opener, url); }

void MainWindow::open_search_result(const Json& record) {
    if (isHidden()) show();
    activateWindow();
    raise();

    const std::string name = text_field(record, "Name");
    if (name.empty()) return;
    const std::string type = text_field(record, "Type");
    if (type == "User" || type == "Society") {
        const char* folder = type == "User" ? "/users/" : "/societies/";
        open_site_link(site_base_url(_services.settings()) + folder + api::encode_path_segment(name));
        return;
    }
    const QStringList path = wiki_path(type);
    if (path.isEmpty()) return;
    if (auto* wiki = dynamic_cast<WikiNavigation*>(_switch_page_quietly(PAGE_WIKI)))
        wiki->navigate_to(path + QStringList{QString::fromStdString(name)});
}

void MainWindow::_on_search_submitted(const QString& query, const Json& results) {
    if (auto* wiki = dynamic_cast<WikiNavigation*>(_switch_page_quietly(PAGE_WIKI)))
        wiki->show_search_results(query, results);
}

void MainWindow::_on_create_requested(const QString& site_path) {
    open_site_link(site_base_url(_services.settings()) + site_path.toStdString() + "?mode=create");
}

void MainWindow::_on_inventory_open_wiki(int, const QString& item_type, const QString& item_name) {
    QStringList path = wiki_path(item_type.toStdString());
    if (path.isEmpty()) return;
    if (!item_name.isEmpty()) path.append(item_name);
    if (auto* wiki = dynamic_cast<WikiNavigation*>(_switch_page_quietly(PAGE_WIKI))) wiki->navigate_to(path);
}

}  // namespace vardant::ui
