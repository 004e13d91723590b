#pragma once
// Wires the in-game overlays into the windowed program: builds them once on
// the first turn of the event loop, hands the shared ones to the main window,
// keeps the three lazily created toggled overlays, answers toast and menu
// actions, and opens every entity reference in game (the dispatcher).
//
// GUI thread only. Lives for the whole run.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "client/app/overlay_factories.h"
#include "client/core/json.h"
#include "client/overlay/entity_overlay.h"
#include "client/ui/ui_wiring.h"

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::app {

struct OverlayWiringArgs {
    const ui::OverlayContext& context;
    overlay::OverlayManager& overlay_manager;
    OverlayFactories factories;
    platform::UrlOpener& url_opener;
};

// Also the overlays' door (ui::Navigation): a location shows on the map
// overlay, an entity opens as a card, pages are the window's.
class OverlayWiring : public QObject, public ui::Navigation {
    Q_OBJECT
public:
    explicit OverlayWiring(OverlayWiringArgs args);
    ~OverlayWiring() override;

    void open_maps_page_at(const QString& planet_name, const Json& location_id) override;
    void show_location(const std::string& planet_name, int64_t location_id) override;
    void open_entity_overlay(const Json& reference) override;
    QWidget* ensure_page(int index) override;
    QWidget* built_page(int index) const override;

    void _create_overlays();

    void _toggle_map_overlay();
    void _toggle_exchange_overlay();
    void _toggle_notifications_overlay();
    void _open_map_overlay_at(const std::string& planet_name, int64_t location_id);
    void _on_toast_action(const QString& action_type, const QString& action_data);
    void _on_search_menu_action(const QString& action);
    void _on_overlay_result_selected(Json item);
    // Sends a loadout record of a detail overlay to the web service, off the GUI thread.
    void _create_loadout(const Json& loadout);

    overlay::SearchOverlayWidget* search_overlay() const { return _search_overlay; }
    overlay::ToastManager* toast_manager() const { return _toast_manager.get(); }
    overlay::MapOverlay* map_overlay() const { return _map_overlay; }
    overlay::ExchangeOverlay* exchange_overlay() const { return _exchange_overlay; }
    overlay::NotificationsOverlay* notifications_overlay() const { return _notifications_overlay; }
    overlay::EntityOverlay* current_detail_overlay() const { return _current_detail_overlay; }
    overlay::EntityOverlay* current_profile_overlay() const { return _current_profile_overlay; }
    overlay::EntityOverlay* current_society_overlay() const { return _current_society_overlay; }

private:
    OverlaySlotArgs slot_args();
    void ensure_map_overlay();
    void connect_entity_overlay(overlay::EntityOverlay* created);

    const ui::OverlayContext& _context;
    overlay::OverlayManager& _manager;
    OverlayFactories _factories;
    platform::UrlOpener& _url_opener;

    // Null when it failed to build. The toggled overlays and the search bar
    // live for the run: their users only withdraw their wish to be visible.
    overlay::SearchOverlayWidget* _search_overlay = nullptr;
    std::unique_ptr<overlay::ToastManager> _toast_manager;
    std::shared_ptr<exchange::ExchangeStore> _exchange_store;
    std::shared_ptr<exchange::FavouritesStore> _favourites_store;
    overlay::MapOverlay* _map_overlay = nullptr;
    overlay::ExchangeOverlay* _exchange_overlay = nullptr;
    overlay::NotificationsOverlay* _notifications_overlay = nullptr;
    // Deleted when closed, so null counts as "exists but not visible".
    QPointer<overlay::EntityOverlay> _current_detail_overlay;
    std::vector<QPointer<overlay::EntityOverlay>> _detail_overlays;
    QPointer<overlay::EntityOverlay> _current_profile_overlay;
    QPointer<overlay::EntityOverlay> _current_society_overlay;
};

}  // namespace vardant::app
