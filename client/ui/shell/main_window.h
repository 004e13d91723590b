#pragma once
// The one top-level window of the windowed application: a frameless "Vardant"
// window holding the title bar, the sidebar, the stack of eight pages and the
// status bar; the page history; the tray icon; and the glue that turns search
// results and wiki requests into navigation or a page of the web site.
//
// Code under client/ reaches the window only through the ports of
// ui_wiring.h; the members stay public for the window's own files, the tests,
// the benchmarks and the screenshot tool. The definitions are split by concern: main_window.cpp (frame:
// geometry, grips, close, the application-wide press filter), main_window_pages.cpp (pages and history),
// main_window_tray.cpp (tray, activation, clean-up and glue), main_window_update.cpp (the self-update's
// announcement, dialog and reminder), main_window_hooks.cpp (what the notification delivery will fill in).
//
// GUI thread only. Everything the arguments refer to outlives the window.
#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/ui/shell/shell_timing.h"
#include "client/ui/sound_port.h"
#include "client/ui/ui_wiring.h"

#include <QPointer>
#include <QScreen>
#include <QString>
#include <QSystemTrayIcon>
#include <QVariant>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QMenu;
class QStackedWidget;
class QTimer;

namespace vardant {
class Subscription;
}  // namespace vardant

namespace vardant::platform {
class DesktopShell;
}  // namespace vardant::platform

namespace vardant::api {
struct ApiScopeErrorEvent;
}  // namespace vardant::api

namespace vardant::notifications {
class NotificationManager;
}  // namespace vardant::notifications

namespace vardant::updater {
struct UpdateAvailable;
struct UpdateProgress;
struct UpdateReady;
struct UpdateError;
}  // namespace vardant::updater

namespace vardant::hunt {
class MarkupResolver;
}  // namespace vardant::hunt

namespace vardant::ui {

class CustomTitleBar;
class IconSidebar;
struct UpdateFlowState;
class NotificationCenter;
class StatusBar;
class TrayPort;

// Thickness in pixels of every resize grip.
inline constexpr int GRIP = 6;

// One point of the back/forward history. Equal when page and sub-state are
// equal by value; the scroll offset takes no part.
struct NavState {
    int page = PAGE_DASHBOARD;
    QVariant sub_state;
    int scroll_pos = 0;

    bool operator==(const NavState& other) const {
        return page == other.page && sub_state == other.sub_state;
    }
};

// An invisible strip or corner along the window's edge that starts a
// system-driven resize on a left press.
class ResizeGrip : public QWidget {
    Q_OBJECT
public:
    ResizeGrip(Qt::Edges edges, QWidget* parent);

    Qt::Edges edges() const { return edges_; }
    // Replaces the request to the native window (tests record it instead).
    void set_resize_hook(std::function<void(Qt::Edges)> hook) { resize_hook_ = std::move(hook); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Qt::Edges edges_;
    std::function<void(Qt::Edges)> resize_hook_;
};

using TrayFactory = std::function<std::unique_ptr<TrayPort>()>;

struct MainWindowArgs {
    // The run's settings, bus, database, clock and web clients.
    AppServices& services;
    // The settings file the window saves to.
    std::filesystem::path config_path;
    AppSignals& app_signals;
    // Page factories; an empty one builds a placeholder page.
    UiWiring wiring = {};
    // Seams; null or empty means the system's own.
    platform::UrlOpener* url_opener = nullptr;
    platform::DesktopShell* desktop_shell = nullptr;
    DialogPort* dialogs = nullptr;
    TrayFactory make_tray = {};
    // Where the sidebar fetches chat-service avatars; empty: the build's default.
    std::string chat_image_host = {};
    // The notification polls' periods among them.
    ShellTiming timing = {};
    // Empty: QSoundEffect.
    SoundFactory make_sound = {};
};

class MainWindow : public QWidget, public Navigation, public NavigationHost {
    Q_OBJECT
    // First, so the seams below can refer to them during construction.
    std::unique_ptr<platform::UrlOpener> own_url_opener_;
    std::unique_ptr<platform::DesktopShell> own_desktop_shell_;
    std::unique_ptr<DialogPort> own_dialogs_;

public:
    explicit MainWindow(MainWindowArgs args, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- What the overlay wiring shares with the window ----
    DialogPort& dialogs() { return dialogs_; }
    const std::shared_ptr<notifications::NotificationManager>& notification_manager() const {
        return notif_manager_;
    }
    // The exchange's stores, which the pages built from now on are given.
    void set_exchange_stores(std::shared_ptr<exchange::ExchangeStore> store,
                             std::shared_ptr<exchange::FavouritesStore> favourites);

    // ---- Navigation: the door the pages and the start-up use ----
    void open_maps_page_at(const QString& planet_name, const Json& location_id) override;
    // The Maps page: the window has no map overlay of its own.
    void show_location(const std::string& planet_name, int64_t location_id) override;
    // Asks the overlays, through the signal bridge, for the entity's card.
    void open_entity_overlay(const Json& reference) override;
    QWidget* built_page(int index) const override;
    Navigation* navigation() override { return this; }

    // ---- Frame ----
    // The screen whose available area holds `center`; else the primary screen;
    // else the first listed one.
    static QScreen* find_saved_screen(const std::optional<std::array<int64_t, 2>>& center);
    // Stores the window's centre in main_window_screen_center and saves the settings.
    void save_geometry();
    void update_grip_positions();

    // ---- Pages and history ----
    // The page at `index`, built on first use. Null when its factory failed:
    // the failure is logged, the sidebar marks the page shown before again and
    // the index stays unbuilt, so a later visit tries again.
    QWidget* ensure_page(int index) override;
    void on_page_changed(int index);
    void on_dashboard_nav_changed(const QVariant& sub_state);
    void on_wiki_nav_changed(const QVariant& path);
    void on_skills_nav_changed(const QVariant& sub_state);
    void navigate_back();
    void navigate_forward();
    void push_navigation(NavState state);
    void apply_nav_state(const NavState& state);
    void update_nav_buttons();
    // Shows a page without adding history; the page's own signal adds the entry.
    QWidget* switch_page_quietly(int index);

    // ---- Tray, activation, clean-up and glue ----
    void set_search_overlay(UnreadIndicator* overlay);
    void set_overlay_manager(OverlayControl* manager);
    void set_toast_manager(ToastPresenter* toast_manager);
    void bring_to_front();
    void bring_to_front_on_screen(QScreen* screen);
    // Shutdown: every built page's cleanup in index order, then the notifications'.
    void cleanup();
    void setup_tray();
    void on_tray_activated(QSystemTrayIcon::ActivationReason reason);
    void on_tray_message_clicked();
    void show_window();
    void quit();
    // A search record ({"Name", "Type"}): users and societies open on the
    // site, the rest in the wiki; the window comes forward.
    void open_search_result(const Json& record);
    void on_search_submitted(const QString& query, const Json& results);
    void on_create_requested(const QString& site_path);
    void on_inventory_open_wiki(int item_id, const QString& item_type, const QString& item_name);
    void on_api_scope_error(const api::ApiScopeErrorEvent& payload);
    void on_new_news_post(const QString& title, const QString& summary);
    // The chat watcher stopped storing lines: the user hears why, once per stop.
    void on_recording_stopped(const QString& reason);

    // ---- Hunt page (main_window_hunt.cpp) ----
    // Makes a new markup resolver from the services into markup_resolver_,
    // builds the hunt page through the wiring's hook (nullptr when it has none)
    // as a hidden child of `parent` (null: a window of its own), and refreshes
    // the resolver's caches once on the daemon thread "hunt-markup-refresh".
    // Nothing in the program calls it: the hunt page has no sidebar entry.
    QWidget* create_hunt_page(QWidget* parent);
    // The exchange catalogue, then the inventory markups.
    static void refresh_markup_caches(const std::shared_ptr<hunt::MarkupResolver>& resolver);

    // ---- Filled by the update flow and the notification delivery ----
    void on_update_available(const updater::UpdateAvailable& data);
    void on_update_progress(const updater::UpdateProgress& data);
    void on_update_ready(const updater::UpdateReady& data);
    void on_update_error(const updater::UpdateError& data);
    void on_update_icon_clicked();
    void on_update_restart();
    void open_changelog_dialog();
    void check_pending_remind();
    void show_update_indicator(const QString& version);
    void open_update_dialog(bool changelog_only = false);
    void on_dialog_update();
    void on_dialog_remind();
    void on_dialog_dismiss(const QString& version);
    void send_update_reminder_toast();
    void on_new_notification(const notifications::Notification& notification);
    // The bell's and the search bar's unread count, from the manager.
    void update_badge();
    // ---- Notification delivery ----
    void setup_notifications(const ShellTiming& timing);
    void toggle_notification_center();
    // Built when the bell first opens it: until then nothing shows it.
    NotificationCenter& notification_center();
    void flash_taskbar();
    void play_notification_sound();
    void poll_server_notifications();
    void poll_streams();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // ---- State other subsystems reach ----
    AppServices& services_;
    std::filesystem::path config_path_;
    AppSignals& signals_;
    platform::UrlOpener& url_opener_;
    platform::DesktopShell& desktop_shell_;
    DialogPort& dialogs_;

    CustomTitleBar* title_bar_ = nullptr;
    IconSidebar* sidebar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    StatusBar* status_bar_ = nullptr;

    std::set<int> page_created_;
    std::map<int, PageFactory> page_factories_;
    HuntPageFactory hunt_page_factory_;
    QWidget* wiki_page_ = nullptr;
    std::shared_ptr<exchange::ExchangeStore> exchange_store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_store_;
    std::shared_ptr<hunt::MarkupResolver> markup_resolver_;

    std::vector<NavState> nav_back_;
    std::vector<NavState> nav_forward_;
    NavState nav_current_;
    bool applying_nav_ = false;

    std::vector<std::pair<ResizeGrip*, Qt::Edges>> grips_;
    bool shadow_applied_ = false;

    TrayPort* tray_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    UnreadIndicator* search_overlay_ = nullptr;
    OverlayControl* overlay_manager_ = nullptr;
    ToastPresenter* toast_manager_ = nullptr;
    std::shared_ptr<notifications::NotificationManager> notif_manager_;
    QTimer* notif_poll_timer_ = nullptr;
    QTimer* stream_poll_timer_ = nullptr;
    // The window's own web calls: at most one poll of each kind at a time,
    // and every one has ended before the window is gone (join_background_calls).
    ThreadHandle notif_poll_;
    ThreadHandle stream_poll_;
    std::vector<ThreadHandle> markup_refreshes_;
    // Null until the first sound is wanted, and for good when none can play.
    std::unique_ptr<SoundPlayer> sound_effect_;
    bool sound_checked_ = false;
    bool sound_silent_ = false;
    // The notification panel, once the bell first opens it.
    QPointer<QWidget> notif_panel_;
    NotificationCenter* notification_center_ = nullptr;
    QTimer* remind_timer_ = nullptr;
    // The self-update's run state (update_flow_state.h).
    std::shared_ptr<UpdateFlowState> update_flow_;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void set_initial_geometry();
    // Waits for the window's own web calls. The program closes its web
    // clients first, so calls under way end at once.
    void join_background_calls();
    void build_content(const UiWiring& wiring, const std::string& chat_image_host);
    void create_resize_grips();
    void enable_shadow();
    // The page built for an index without a factory.
    QWidget* make_placeholder_page(int index);
    PageContext page_context();
    void connect_page_history(int index, QWidget* page);
    void capture_scroll_pos();
    // Ensures the page, marks it in the sidebar without the sidebar's signal
    // and shows it in the stack.
    QWidget* show_page_without_signal(int index);
    void open_site_link(const std::string& url);

    TrayFactory make_tray_;
    SoundFactory make_sound_;
    std::unique_ptr<TrayPort> tray_holder_;
    // Set once the application was asked to quit: closing is then accepted
    // silently instead of hiding to the tray.
    bool quitting_ = false;
    // Last: it ends, waiting for a callback in flight, before anything above goes.
    std::unique_ptr<Subscription> recording_stopped_;
    // Makes the notification manager live on the thread that ends the catch-up,
    // before the watcher handles any later line.
    std::unique_ptr<Subscription> notifications_live_;
};

}  // namespace vardant::ui
