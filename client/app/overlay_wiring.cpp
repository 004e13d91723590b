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
    try {
        build();
    } catch (...) {
        app_log().warning("{} failed: {}", what, current_failure_text());
    }
}

[[noreturn]] void not_available() { throw std::runtime_error("not available in this build"); }

// The toggle rule of the three lazily made overlays: show (and raise) what is
// not actually visible, hide what is.
template <typename Overlay>
void toggle(Overlay* overlay) {
    if (!overlay->isVisible()) {
        overlay->set_wants_visible(true);
        overlay->raise();
    } else {
        overlay->set_wants_visible(false);
    }
}

bool shown_and_unpinned(const QPointer<overlay::EntityOverlay>& overlay) {
    return overlay && overlay->isVisible() && !overlay->pinned();
}

}  // namespace

OverlayWiring::OverlayWiring(OverlayWiringArgs args)
    : _context(args.context),
      _manager(args.overlay_manager),
      _factories(std::move(args.factories)),
      _url_opener(args.url_opener) {}

OverlayWiring::~OverlayWiring() = default;

void OverlayWiring::open_maps_page_at(const QString& planet_name, const Json& location_id) {
    _context.main_window.open_maps_page_at(planet_name, location_id);
}

void OverlayWiring::show_location(const std::string& planet_name, int64_t location_id) {
    _open_map_overlay_at(planet_name, location_id);
}

void OverlayWiring::open_entity_overlay(const Json& reference) { _on_overlay_result_selected(reference); }

QWidget* OverlayWiring::ensure_page(int index) { return _context.main_window.ensure_page(index); }

QWidget* OverlayWiring::built_page(int index) const { return _context.main_window.built_page(index); }

OverlaySlotArgs OverlayWiring::slot_args() {
    return OverlaySlotArgs{_context, _manager, _exchange_store, _favourites_store, this};
}

void OverlayWiring::_create_overlays() {
    auto& window = _context.main_window;

    build_guarded("Search overlay", [&] {
        if (!_factories.search_bar) not_available();
        _search_overlay = _factories.search_bar(slot_args());
    });
    connect(&_manager, &overlay::OverlayManager::map_hotkey_pressed, this,
            &OverlayWiring::_toggle_map_overlay);

    _exchange_store = _factories.exchange_store(slot_args());
    _exchange_store->load_items();
    _favourites_store = _factories.favourites_store(slot_args());
    window.set_exchange_stores(_exchange_store, _favourites_store);
    connect(&_manager, &overlay::OverlayManager::exchange_hotkey_pressed, this,
            &OverlayWiring::_toggle_exchange_overlay);

    _toast_manager.reset(_factories.toast_manager(slot_args()));
    window.set_overlay_manager(&_manager);
    window.set_toast_manager(_toast_manager.get());
    connect(&_manager, &overlay::OverlayManager::game_focus_changed, _toast_manager.get(),
            &overlay::ToastManager::set_visible);

    connect(&_manager, &overlay::OverlayManager::notifications_hotkey_pressed, this,
            &OverlayWiring::_toggle_notifications_overlay);
    connect(_toast_manager.get(), &overlay::ToastManager::toast_action_triggered, this,
            &OverlayWiring::_on_toast_action);

    _current_detail_overlay = nullptr;
    _current_profile_overlay = nullptr;
    _current_society_overlay = nullptr;
    _detail_overlays.clear();

    connect(&_context.app_signals, &ui::AppSignals::open_entity_overlay, this,
            [this](const Json& item) { _on_overlay_result_selected(item); });

    if (_search_overlay) {
        connect(_search_overlay, &overlay::SearchOverlayWidget::result_selected, this,
                [this](const Json& hit) { _on_overlay_result_selected(hit); });
        connect(_search_overlay, &overlay::SearchOverlayWidget::logo_clicked, &window, [this, &window] {
            window.bring_to_front_on_screen(QGuiApplication::screenAt(_search_overlay->geometry().center()));
        });
        connect(_search_overlay, &overlay::SearchOverlayWidget::menu_action, this,
                &OverlayWiring::_on_search_menu_action);
        window.set_search_overlay(_search_overlay);
    }

    build_guarded("Scan highlight overlay", [&] {
        if (!_factories.scan_highlight) not_available();
        _manager._scan_highlight.reset(_factories.scan_highlight(slot_args()));
    });
    build_guarded("Scan summary overlay", [&] {
        if (!_factories.scan_summary) not_available();
        _manager._scan_summary.reset(_factories.scan_summary(slot_args()));
    });
}

void OverlayWiring::ensure_map_overlay() {
    if (!_map_overlay) _map_overlay = _factories.map(slot_args());
}

void OverlayWiring::_toggle_map_overlay() {
    ensure_map_overlay();
    toggle(_map_overlay);
}

void OverlayWiring::_toggle_exchange_overlay() {
    if (!_exchange_overlay) {
        _exchange_overlay = _factories.exchange(slot_args());
        connect(_exchange_overlay, &overlay::ExchangeOverlay::open_entity, this,
                [this](const Json& item) { _on_overlay_result_selected(item); });
    }
    toggle(_exchange_overlay);
}

void OverlayWiring::_toggle_notifications_overlay() {
    if (!_notifications_overlay) {
        _notifications_overlay = _factories.notifications(slot_args());
        auto& window = _context.main_window;
        connect(_notifications_overlay, &overlay::NotificationsOverlay::read_state_changed, &window,
                [&window] { window.update_badge(); });
    }
    toggle(_notifications_overlay);
}

void OverlayWiring::_open_map_overlay_at(const std::string& planet_name, int64_t location_id) {
    ensure_map_overlay();
    _map_overlay->open_at_location(planet_name, location_id);
}

void OverlayWiring::_on_toast_action(const QString& action_type, const QString& action_data) {
    if (action_type == "url") {
        // The action arrives as plain text: only a web address is opened.
        ui::open_web_link(_url_opener, action_data.toStdString());
    } else if (action_type == "overlay") {
        _on_search_menu_action(action_data);
    }
}

void OverlayWiring::_on_search_menu_action(const QString& action) {
    if (action == "map") {
        _toggle_map_overlay();
    } else if (action == "exchange") {
        _toggle_exchange_overlay();
    } else if (action == "notifications") {
        _toggle_notifications_overlay();
    }
}

void OverlayWiring::connect_entity_overlay(overlay::EntityOverlay* created) {
    created->setAttribute(Qt::WA_DeleteOnClose);
    connect(created, &overlay::EntityOverlay::open_entity, this,
            [this](const Json& item) { _on_overlay_result_selected(item); });
}

void OverlayWiring::_on_overlay_result_selected(Json item) {
    const bool force_new = overlay::take_force_new(item);
    const std::string type = overlay::ref_type(item);

    if (type == "Society" || type == "User") {
        auto& current = type == "Society" ? _current_society_overlay : _current_profile_overlay;
        if (!force_new && shown_and_unpinned(current)) current->close();
        auto& factory = type == "Society" ? _factories.society : _factories.profile;
        auto* created = factory(slot_args(), overlay::ref_name(item));
        connect_entity_overlay(created);
        if (type == "User") {
            auto& window = _context.main_window;
            connect(created, &overlay::EntityOverlay::open_profile_web, &window,
                    [&window](const Json& ref) { window.open_search_result(ref); });
        }
        current = created;
        return;
    }

    if (!force_new && shown_and_unpinned(_current_detail_overlay)) {
        _current_detail_overlay->_navigate_to(std::move(item));
        return;
    }

    std::erase_if(_detail_overlays,
                  [](const QPointer<overlay::EntityOverlay>& o) { return !o || !o->isVisible(); });
    auto* created = _factories.detail(slot_args(), item);
    if (_context.services.settings().auto_pin_detail_overlay()) created->set_pinned(true);
    connect_entity_overlay(created);
    auto& window = _context.main_window;
    connect(created, &overlay::EntityOverlay::open_in_wiki, &window,
            [&window](const Json& ref) { window.open_search_result(ref); });
    connect(created, &overlay::EntityOverlay::create_loadout, this, &OverlayWiring::_create_loadout);
    if (!_detail_overlays.empty()) {
        // Stacked overlays stay where the offset puts them, on a screen or not.
        const int offset =
            overlay::item_card::DetailOverlayWidget::STACK_OFFSET * static_cast<int>(_detail_overlays.size());
        created->move(created->pos() + QPoint(offset, offset));
    }
    _detail_overlays.emplace_back(created);
    _current_detail_overlay = created;
}

void OverlayWiring::_create_loadout(const Json& loadout) {
    const auto& services = _context.services;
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
