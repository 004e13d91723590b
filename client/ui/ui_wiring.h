#pragma once
// The hooks through which the main window and the start-up build what other
// subsystems provide: one factory per page index, the overlay manager and the
// overlay creation. app::make_ui_wiring() fills the program's table; tests,
// the demo and the screenshot tool may fill their own.
//
// The contexts hold references to objects that outlive whatever is built from
// them; a factory picks what its page needs from `services` and the UI-only
// members, so nothing is listed twice.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "client/core/json.h"

class QString;
class QWidget;

namespace vardant {
class AppServices;
}  // namespace vardant

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::notifications {
struct Notification;
}  // namespace vardant::notifications

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::hunt {
class MarkupResolver;
}  // namespace vardant::hunt

namespace vardant::ui {

class AppSignals;
class DialogPort;
class MainWindow;

// The pages by index, in the sidebar's order.
inline constexpr int PAGE_COUNT = 8;
inline constexpr int PAGE_DASHBOARD = 0;
inline constexpr int PAGE_WIKI = 1;
inline constexpr int PAGE_MAPS = 2;
inline constexpr int PAGE_SKILLS = 3;
inline constexpr int PAGE_LOADOUT = 4;
inline constexpr int PAGE_INVENTORY = 5;
inline constexpr int PAGE_EXCHANGE = 6;
inline constexpr int PAGE_SETTINGS = 7;
static_assert(PAGE_SETTINGS + 1 == PAGE_COUNT);

// What a page factory is given. The store slots are those of the window at the
// moment the page is built (empty until the overlay layer set them).
struct PageContext {
    AppServices& services;
    AppSignals& app_signals;
    std::filesystem::path config_path;
    platform::UrlOpener& url_opener;
    std::shared_ptr<exchange::ExchangeStore> exchange_store;
    std::shared_ptr<exchange::FavouritesStore> favourites_store;
    // Opens the changelog view of the update flow (the settings page's button).
    std::function<void()> on_show_changelog;
    // File and folder choosers and message boxes of every page.
    DialogPort& dialogs;
};

// Builds the page of one index with `parent` as its parent; may throw, which
// the window logs and answers by staying on the page shown before.
using PageFactory = std::function<QWidget*(const PageContext&, QWidget* parent)>;

// What the window and the start-up need of the overlay manager.
class OverlayControl {
public:
    virtual ~OverlayControl() = default;
    // True while the game counts as visible (in-game toasts instead of tray messages).
    virtual bool game_focused() const = 0;
    // Stops the visibility poll and the keyboard hook; called once at shutdown.
    virtual void stop() = 0;
};

// The in-game toasts.
class ToastPresenter {
public:
    virtual ~ToastPresenter() = default;
    virtual void show_toast(const notifications::Notification& notification) = 0;
};

// The in-game search bar's unread dot.
class UnreadIndicator {
public:
    virtual ~UnreadIndicator() = default;
    virtual void set_unread_count(int count) = 0;
};

// The door through which a view shows something elsewhere: a page of the
// window, a place on a map, an entity's card over the game. Views hold or
// find this door; none reaches into the window. GUI thread only.
class Navigation {
public:
    virtual ~Navigation() = default;
    // Brings the window forward on its Maps page at the location
    // (`location_id` as the service gives it: a number or a text).
    virtual void open_maps_page_at(const QString& planet_name, const Json& location_id) = 0;
    // Shows a location on the map of the asker's world: the map overlay for
    // the overlays, the Maps page for the window.
    virtual void show_location(const std::string& planet_name, int64_t location_id) = 0;
    // Opens an entity reference ({"Name", "Type"}) as a card over the game.
    virtual void open_entity_overlay(const Json& reference) = 0;
    // The page of `index`, built now when it was not yet; null when it cannot be built.
    virtual QWidget* ensure_page(int index) = 0;
    // The page of `index` when it was built, else null.
    virtual QWidget* built_page(int index) const = 0;
};

// A widget that offers its children a door: the window, an overlay card.
class NavigationHost {
public:
    virtual ~NavigationHost() = default;
    // Null when it has none.
    virtual Navigation* navigation() = 0;
};

// The door of the nearest of `widget` and its ancestors that offers one; null
// when none does.
Navigation* find_navigation(QWidget* widget);

// What the overlay creation is given. The start-up keeps it alive for the
// whole run, so the hook may keep a reference to it.
struct OverlayContext {
    AppServices& services;
    std::filesystem::path config_path;
    AppSignals& app_signals;
    MainWindow& main_window;
    // The object the overlay_manager hook returned.
    OverlayControl& overlay_manager;
    platform::UrlOpener& url_opener;
};

// Builds the hunt page around the resolver the window made (null allowed).
using HuntPageFactory =
    std::function<QWidget*(const PageContext&, std::shared_ptr<hunt::MarkupResolver>, QWidget* parent)>;

struct UiWiring {
    // Index 0 to 7 (PAGE_DASHBOARD ... PAGE_SETTINGS); an empty factory builds
    // a placeholder page.
    std::array<PageFactory, PAGE_COUNT> pages;
    std::function<std::shared_ptr<OverlayControl>(AppServices&)> overlay_manager;
    std::function<void(const OverlayContext&)> create_overlays;
    // The hunt page has no page index: only MainWindow::create_hunt_page uses it.
    HuntPageFactory hunt_page;
};

}  // namespace vardant::ui
