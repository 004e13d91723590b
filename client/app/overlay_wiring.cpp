/*
 * Builds the in-game overlays and routes what happens in them. create_overlays runs first and
 * once: it makes the shared stores, the search bar, the toasts and the scan panels, and connects
 * hotkeys and signals. Map, exchange and notifications are made on first use and then shown or
 * hidden. Selections from search, from other overlays and from the application signals meet in
 * on_overlay_result_selected, which reuses, replaces or adds a card according to the entity's type
 * and whether the present card is visible and pinned. Cards delete themselves on closing, so they
 * are tracked through QPointers.
 */
#include "client/app/overlay_wiring.h"
#include "client/app/app_log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include "client/api/vardant_client.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/failure_text.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/exchange/exchange_store.h"
#include "client/loadout/loadout_store.h"
#include "client/overlay/entity_overlay.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/exchange/exchange_overlay.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/overlay/maps/map_overlay.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/search_overlay.h"
#include "client/overlay/toast_manager.h"
#include "client/ui/app_signals.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/ui_wiring.h"

namespace vardant::app {

namespace {

// Builds one optional overlay; a failure (an empty slot included) is logged
// and the run goes on without it.
template <typename Build>
void build_guarded(const char* what, Build&& build) {
    // The catch-all also takes the exception from not_available(), so an empty slot and a
    // constructor that throws end the same way: one warning, and the caller's pointer stays as it
    // was.
    try {
        build();
    } catch (...) {
        app_log().warning("{} failed: {}", what, current_failure_text());
    }
}

// Called in place of an empty slot, so the log gives a readable reason instead of the text of
// std::bad_function_call.
[[noreturn]] void not_available() { throw std::runtime_error("not available in this build"); }

// The toggle rule of the three lazily made overlays: show (and raise) what is
// not actually visible, hide what is.
template <typename Overlay>
void toggle(Overlay* overlay) {
    // Goes by real visibility, not by the wish set earlier. An overlay that is wanted but hidden
    // for another reason is therefore shown by the next toggle.
    if (!overlay->isVisible()) {
        overlay->set_wants_visible(true);
        overlay->raise();
    } else {
        overlay->set_wants_visible(false);
    }
}

// Tells whether a card may be reused or replaced. A deleted card reads as null and gives false
// before it is touched; a pinned one gives false so that it stays as the user left it.
bool shown_and_unpinned(const QPointer<overlay::EntityOverlay>& overlay) {
    return overlay && overlay->isVisible() && !overlay->pinned();
}

}  // namespace

// Context, manager and URL opener are held by reference and have to outlive this object. The
// factories are moved in, since lazy overlays and new cards need them throughout the run.
OverlayWiring::OverlayWiring(OverlayWiringArgs args)
    : context_(args.context),
      manager_(args.overlay_manager),
      factories_(std::move(args.factories)),
      url_opener_(args.url_opener) {}

// Defined here because the header only forward-declares ToastManager, and unique_ptr needs the
// complete type to delete it.
OverlayWiring::~OverlayWiring() = default;

// Leads to the maps page of the main window, unlike show_location below, which opens the map
// overlay.
void OverlayWiring::open_maps_page_at(const QString& planet_name, const Json& location_id) {
    context_.main_window.open_maps_page_at(planet_name, location_id);
}

void OverlayWiring::show_location(const std::string& planet_name, int64_t location_id) {
    open_map_overlay_at(planet_name, location_id);
}

// Joins the same dispatcher as search hits, so reuse and pinning work alike for calls from pages
// and overlays. The reference is copied, because the dispatcher changes its item.
void OverlayWiring::open_entity_overlay(const Json& reference) { on_overlay_result_selected(reference); }

QWidget* OverlayWiring::ensure_page(int index) { return context_.main_window.ensure_page(index); }

QWidget* OverlayWiring::built_page(int index) const { return context_.main_window.built_page(index); }

// Assembled anew for each factory call, so it carries the stores made so far: the exchange store's
// factory sees two null stores, the favourites factory sees one, later ones see both.
OverlaySlotArgs OverlayWiring::slot_args() {
    return OverlaySlotArgs{context_, manager_, exchange_store_, favourites_store_, this};
}

// Must run once: the connections are not marked unique, so a second run would make one hotkey
// press toggle twice, showing an overlay and hiding it again.
void OverlayWiring::create_overlays() {
    auto& window = context_.main_window;

    build_guarded("Search overlay", [&] {
        if (!factories_.search_bar) not_available();
        search_overlay_ = factories_.search_bar(slot_args());
    });
    // Connected whether or not the search bar was built, so the map hotkey works without it.
    connect(&manager_, &overlay::OverlayManager::map_hotkey_pressed, this,
            &OverlayWiring::toggle_map_overlay);

    // Both stores exist before the window receives them and before any exchange overlay can be
    // made, so page and overlay share one set of data. This part is not guarded: an exception here
    // leaves create_overlays.
    exchange_store_ = factories_.exchange_store(slot_args());
    exchange_store_->load_items();
    favourites_store_ = factories_.favourites_store(slot_args());
    window.set_exchange_stores(exchange_store_, favourites_store_);
    connect(&manager_, &overlay::OverlayManager::exchange_hotkey_pressed, this,
            &OverlayWiring::toggle_exchange_overlay);

    // Ownership stays here; the window gets a plain pointer and must not delete it.
    toast_manager_.reset(factories_.toast_manager(slot_args()));
    window.set_overlay_manager(&manager_);
    window.set_toast_manager(toast_manager_.get());
    // Toasts follow the game's focus: they show while it has the focus and hide when it loses it.
    connect(&manager_, &overlay::OverlayManager::game_focus_changed, toast_manager_.get(),
            &overlay::ToastManager::set_visible);

    connect(&manager_, &overlay::OverlayManager::notifications_hotkey_pressed, this,
            &OverlayWiring::toggle_notifications_overlay);
    connect(toast_manager_.get(), &overlay::ToastManager::toast_action_triggered, this,
            &OverlayWiring::on_toast_action);

    // Starts with no card tracked, so the first selection of each kind opens a new one.
    current_detail_overlay_ = nullptr;
    current_profile_overlay_ = nullptr;
    current_society_overlay_ = nullptr;
    detail_overlays_.clear();

    connect(&context_.app_signals, &ui::AppSignals::open_entity_overlay, this,
            [this](const Json& item) { on_overlay_result_selected(item); });

    // Null means that the guarded build above failed. The run then goes on without the bar, and
    // the window is not given one.
    if (search_overlay_) {
        connect(search_overlay_, &overlay::SearchOverlayWidget::result_selected, this,
                [this](const Json& hit) { on_overlay_result_selected(hit); });
        // The window comes forward on the screen holding the bar's centre. screenAt returns null
        // if that point lies on no screen, so the window can receive null.
        connect(search_overlay_, &overlay::SearchOverlayWidget::logo_clicked, &window, [this, &window] {
            window.bring_to_front_on_screen(QGuiApplication::screenAt(search_overlay_->geometry().center()));
        });
        connect(search_overlay_, &overlay::SearchOverlayWidget::menu_action, this,
                &OverlayWiring::on_search_menu_action);
        window.set_search_overlay(search_overlay_);
    }

    // The scan panels are handed to the overlay manager's members; this class keeps no pointer to
    // them.
    build_guarded("Scan highlight overlay", [&] {
        if (!factories_.scan_highlight) not_available();
        manager_.scan_highlight_.reset(factories_.scan_highlight(slot_args()));
    });
    build_guarded("Scan summary overlay", [&] {
        if (!factories_.scan_summary) not_available();
        manager_.scan_summary_.reset(factories_.scan_summary(slot_args()));
    });
}

// Shared by the toggle and by open_map_overlay_at, so whichever comes first creates the one map
// and the other finds it.
void OverlayWiring::ensure_map_overlay() {
    if (!map_overlay_) map_overlay_ = factories_.map(slot_args());
}

void OverlayWiring::toggle_map_overlay() {
    ensure_map_overlay();
    toggle(map_overlay_);
}

void OverlayWiring::toggle_exchange_overlay() {
    // The signal is connected in the same branch that creates the overlay, so repeated toggles do
    // not add connections and one click opens one card.
    if (!exchange_overlay_) {
        exchange_overlay_ = factories_.exchange(slot_args());
        connect(exchange_overlay_, &overlay::ExchangeOverlay::open_entity, this,
                [this](const Json& item) { on_overlay_result_selected(item); });
    }
    toggle(exchange_overlay_);
}

void OverlayWiring::toggle_notifications_overlay() {
    if (!notifications_overlay_) {
        notifications_overlay_ = factories_.notifications(slot_args());
        auto& window = context_.main_window;
        // Reading a notification in the overlay changes the unread state the window shows, so its
        // badge is refreshed.
        connect(notifications_overlay_, &overlay::NotificationsOverlay::read_state_changed, &window,
                [&window] { window.update_badge(); });
    }
    toggle(notifications_overlay_);
}

// Does not toggle: a map that is already open stays open and moves to the location.
void OverlayWiring::open_map_overlay_at(const std::string& planet_name, int64_t location_id) {
    ensure_map_overlay();
    map_overlay_->open_at_location(planet_name, location_id);
}

// Action types other than these two are ignored. For example, type overlay with data map does the
// same as the map entry in the search bar's menu.
void OverlayWiring::on_toast_action(const QString& action_type, const QString& action_data) {
    if (action_type == "url") {
        // The action arrives as plain text: only a web address is opened.
        ui::open_web_link(url_opener_, action_data.toStdString());
    } else if (action_type == "overlay") {
        on_search_menu_action(action_data);
    }
}

// The names are shared by the menu and the toasts, and an unknown name does nothing. A new overlay
// needs its branch here to be reachable from both.
void OverlayWiring::on_search_menu_action(const QString& action) {
    if (action == "map") {
        toggle_map_overlay();
    } else if (action == "exchange") {
        toggle_exchange_overlay();
    } else if (action == "notifications") {
        toggle_notifications_overlay();
    }
}

// Deletion on close is what turns the tracking QPointers null. Links inside a card go back to the
// dispatcher, so following one obeys the same reuse rules.
void OverlayWiring::connect_entity_overlay(overlay::EntityOverlay* created) {
    created->setAttribute(Qt::WA_DeleteOnClose);
    connect(created, &overlay::EntityOverlay::open_entity, this,
            [this](const Json& item) { on_overlay_result_selected(item); });
}

// Takes its own copy, because the force-new mark is taken from the item and the item may be moved
// into a card. Societies and users always get a new card; other types may reuse the present one.
void OverlayWiring::on_overlay_result_selected(Json item) {
    const bool force_new = overlay::take_force_new(item);
    const std::string type = overlay::ref_type(item);

    if (type == "Society" || type == "User") {
        // A reference, so the assignment at the end of this branch updates the member that belongs
        // to the type.
        auto& current = type == "Society" ? current_society_overlay_ : current_profile_overlay_;
        // An unpinned card makes room for its successor. A pinned one, or any card when a new one
        // is forced, stays open but is no longer tracked.
        if (!force_new && shown_and_unpinned(current)) current->close();
        auto& factory = type == "Society" ? factories_.society : factories_.profile;
        auto* created = factory(slot_args(), overlay::ref_name(item));
        connect_entity_overlay(created);
        if (type == "User") {
            auto& window = context_.main_window;
            connect(created, &overlay::EntityOverlay::open_profile_web, &window,
                    [&window](const Json& ref) { window.open_search_result(ref); });
        }
        current = created;
        return;
    }

    // The visible unpinned card is sent to the new item in place. Its connections and position are
    // kept, so nothing below is needed.
    if (!force_new && shown_and_unpinned(current_detail_overlay_)) {
        current_detail_overlay_->navigate_to(std::move(item));
        return;
    }

    // Closed cards are null and hidden ones do not take up room, so both leave the list before its
    // size decides the offset.
    std::erase_if(detail_overlays_,
                  [](const QPointer<overlay::EntityOverlay>& o) { return !o || !o->isVisible(); });
    auto* created = factories_.detail(slot_args(), item);
    // With this setting on, a new card starts pinned, so the next selection opens another beside
    // it until the user unpins it.
    if (context_.services.settings().auto_pin_detail_overlay()) created->set_pinned(true);
    connect_entity_overlay(created);
    auto& window = context_.main_window;
    connect(created, &overlay::EntityOverlay::open_in_wiki, &window,
            [&window](const Json& ref) { window.open_search_result(ref); });
    connect(created, &overlay::EntityOverlay::create_loadout, this, &OverlayWiring::create_loadout);
    // The offset grows with the number of cards still visible: with two left in the list, the
    // third moves by twice STACK_OFFSET to the right and down, so it does not cover them exactly.
    if (!detail_overlays_.empty()) {
        // Stacked overlays stay where the offset puts them, on a screen or not.
        const int offset =
            overlay::item_card::DetailOverlayWidget::STACK_OFFSET * static_cast<int>(detail_overlays_.size());
        created->move(created->pos() + QPoint(offset, offset));
    }
    // Added after the offset was worked out, so a card does not count itself. The newest card
    // becomes the one later selections may reuse.
    detail_overlays_.emplace_back(created);
    current_detail_overlay_ = created;
}

void OverlayWiring::create_loadout(const Json& loadout) {
    const auto& services = context_.services;
    // Without a client there is nowhere to send the loadout, so the request is dropped silently.
    if (!services.has_vardant_client()) return;
    // The answer is unused and the client logs failures; a worker keeps the
    // GUI thread free for the request's whole time-out.
    start_thread(
        "overlay-create-loadout",
        [client = services.vardant_client(), body = loadout::wrap_loadout_for_account(loadout)] {
            client->create_loadout(body);
        },
        /*daemon*/ true);
}

}  // namespace vardant::app
