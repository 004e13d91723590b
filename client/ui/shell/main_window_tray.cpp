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
    // C++ division cuts towards zero: -5 / 2 gives -2 with remainder -1. The signs differ and
    // there is a remainder, so the result becomes -3. An exact division such as -4 / 2 stays at
    // -2. The divisor must not be zero.
    const int quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// A record that is no object, a missing key and a value that is no string all give an empty
// string, so callers need one test. Without the type check, get would throw on a number or null.
std::string text_field(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void MainWindow::set_search_overlay(UnreadIndicator* overlay) { search_overlay_ = overlay; }
void MainWindow::set_overlay_manager(OverlayControl* manager) { overlay_manager_ = manager; }
void MainWindow::set_toast_manager(ToastPresenter* toast_manager) { toast_manager_ = toast_manager; }

void MainWindow::setup_tray() {
    // The holder owns the port and tray_ is the plain pointer the other methods use. Handlers that
    // can run without a tray test tray_ first.
    tray_holder_ = make_tray_ ? make_tray_() : std::make_unique<QtTrayPort>();
    tray_ = tray_holder_.get();
    tray_->set_tool_tip(QStringLiteral("Vardant"));
    tray_->set_icon(icons::vardant_logo_icon(32));

    tray_menu_ = new QMenu(this);
    tray_menu_->addAction(QStringLiteral("Show"), this, &MainWindow::show_window);
    tray_menu_->addSeparator();
    tray_menu_->addAction(QStringLiteral("Quit"), this, &MainWindow::quit);
    tray_->set_menu(tray_menu_);

    connect(tray_, &TrayPort::activated, this, &MainWindow::on_tray_activated);
    connect(tray_, &TrayPort::message_clicked, this, &MainWindow::on_tray_message_clicked);
    tray_->show();

    connect(&signals_, &AppSignals::new_news_post, this, &MainWindow::on_new_news_post);
    connect(&signals_, &AppSignals::update_available, this, &MainWindow::on_update_available);
    connect(&signals_, &AppSignals::update_progress, this, &MainWindow::on_update_progress);
    connect(&signals_, &AppSignals::update_ready, this, &MainWindow::on_update_ready);
    connect(&signals_, &AppSignals::update_error, this, &MainWindow::on_update_error);

    // Has to exist before check_pending_remind below, which may start it, and before
    // on_update_available runs, which does the same.
    remind_timer_ = new QTimer(this);
    // Starting a running timer again replaces its deadline, so at most one reminder is pending.
    remind_timer_->setSingleShot(true);
    connect(remind_timer_, &QTimer::timeout, this, &MainWindow::send_update_reminder_toast);
    check_pending_remind();
}

void MainWindow::on_tray_activated(QSystemTrayIcon::ActivationReason reason) {
    // Trigger is the plain click. Other reasons, such as the request for the context menu, must
    // not toggle the window.
    if (reason != QSystemTrayIcon::Trigger) return;
    if (isVisible())
        hide();
    else
        show_window();
}

void MainWindow::show_window() {
    // showNormal also restores a minimised window, which show would leave minimised.
    showNormal();
    activateWindow();
}

void MainWindow::on_tray_message_clicked() {
    show_window();
    sidebar_->set_active_no_emit(PAGE_DASHBOARD);
    // The index can be used without ensure_page because build_content always puts a widget for the
    // dashboard there.
    pages_->setCurrentIndex(PAGE_DASHBOARD);
}

void MainWindow::on_new_news_post(const QString& title, const QString& summary) {
    // Cuts the summary to 200 characters and asks for five seconds on screen.
    if (tray_) tray_->show_message(title, first_characters(summary, 200), QSystemTrayIcon::Information, 5000);
}

void MainWindow::quit() {
    save_geometry();
    // Posted rather than called, so the menu action that led here returns before the event loop is
    // told to end. The geometry is saved first, while the window still stands.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// Goes further than show_window: it also raises the window in the stacking order and asks the
// desktop shell for the foreground. winId creates the native window if there is none yet, so the
// handle is valid here.
void MainWindow::bring_to_front() {
    showNormal();
    raise();
    activateWindow();
    desktop_shell_.force_foreground(static_cast<platform::NativeWindow>(winId()));
}

// Moves the window only if its centre lies outside the given screen, so a window already there
// keeps its place. A null screen skips the move but still brings the window forward.
void MainWindow::bring_to_front_on_screen(QScreen* screen) {
    if (screen && !screen->geometry().contains(geometry().center())) {
        const QRect area = screen->availableGeometry();
        // A 1200 by 800 window in a 1920 by 1040 area at 0,0 goes to 360,120. One 2001 wide gives
        // -81 / 2, rounded down to -41, and so overhangs on both sides.
        move(area.x() + floor_div(area.width() - width(), 2),
             area.y() + floor_div(area.height() - height(), 2));
    }
    bring_to_front();
}

void MainWindow::cleanup() {
    // No new poll starts once shutting down; the window's end waits for those under way.
    if (notif_poll_timer_) notif_poll_timer_->stop();
    if (stream_poll_timer_) stream_poll_timer_->stop();
    for (const int index : page_created_) {
        if (auto* page = qobject_cast<PageBase*>(pages_->widget(index))) page->cleanup();
    }
    if (notif_manager_) notif_manager_->cleanup();
    sidebar_->cleanup();
}

void MainWindow::on_api_scope_error(const api::ApiScopeErrorEvent&) {
    bool accepted = dialogs_.warning(this, QStringLiteral("Permissions Update Required"),
                                     QStringLiteral("The app has been updated with new features that require "
                                                    "additional permissions.\n\nPlease log in again to grant "
                                                    "the new permissions."),
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    // Cancel leaves the current sign-in untouched, since logout comes after this check.
    if (!accepted || !services_.has_oauth_client()) return;
    std::shared_ptr<auth::OAuthClient> oauth = services_.oauth_client();
    oauth->logout();
    // The sign-in runs on its own thread so that the window keeps responding. The thread holds its
    // own shared pointer and not this, so the client outlives the window if need be.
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

void MainWindow::on_recording_stopped(const QString& reason) {
    // The answer is ignored, as this is a notice without a choice.
    dialogs_.warning(this, QStringLiteral("Chat Recording Stopped"),
                     QStringLiteral("New chat lines are no longer recorded.\n\n%1\n\n"
                                    "Each new chat line tries again from the line where recording stopped.")
                         .arg(reason));
}

void MainWindow::open_site_link(const std::string& url) { open_web_link(url_opener_, url); }

void MainWindow::open_search_result(const Json& record) {
    // Done before the record is looked at, so the window comes forward even if the record turns
    // out to have no name or no wiki path.
    if (isHidden()) show();
    activateWindow();
    raise();

    const std::string name = text_field(record, "Name");
    if (name.empty()) return;
    const std::string type = text_field(record, "Type");
    // Users and societies open on the web site; other types go to the wiki page if wiki_path knows
    // them.
    if (type == "User" || type == "Society") {
        const char* folder = type == "User" ? "/users/" : "/societies/";
        // The name becomes a single path segment, so it is encoded: a slash or question mark in it
        // would otherwise change where the address leads.
        open_site_link(site_base_url(services_.settings()) + folder + api::encode_path_segment(name));
        return;
    }
    const QStringList path = wiki_path(type);
    if (path.isEmpty()) return;
    // The quiet switch records nothing, which leaves the history step to the wiki's own report of
    // the new path. A wiki page that could not be built gives null and the request is dropped.
    if (auto* wiki = dynamic_cast<WikiNavigation*>(switch_page_quietly(PAGE_WIKI)))
        wiki->navigate_to(path + QStringList{QString::fromStdString(name)});
}

void MainWindow::on_search_submitted(const QString& query, const Json& results) {
    if (auto* wiki = dynamic_cast<WikiNavigation*>(switch_page_quietly(PAGE_WIKI)))
        wiki->show_search_results(query, results);
}

void MainWindow::on_create_requested(const QString& site_path) {
    // The parts are simply joined, so site_path has to bring its leading slash and must not carry
    // a query of its own.
    open_site_link(site_base_url(services_.settings()) + site_path.toStdString() + "?mode=create");
}

void MainWindow::on_inventory_open_wiki(int, const QString& item_type, const QString& item_name) {
    QStringList path = wiki_path(item_type.toStdString());
    if (path.isEmpty()) return;
    // Without an item name the path ends at the type, so the wiki opens there instead of at one
    // item.
    if (!item_name.isEmpty()) path.append(item_name);
    if (auto* wiki = dynamic_cast<WikiNavigation*>(switch_page_quietly(PAGE_WIKI))) wiki->navigate_to(path);
}

}  // namespace vardant::ui
