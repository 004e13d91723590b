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

    void create_overlays();

    void toggle_map_overlay();
    void toggle_exchange_overlay();
    void toggle_notifications_overlay();
    void open_map_overlay_at(const std::string& planet_name, int64_t location_id);
    void on_toast_action(const QString& action_type, const QString& action_data);
    void on_search_menu_action(const QString& action);
    void on_overlay_result_selected(Json item);
    // Sends a loadout record of a detail overlay to the web service, off the GUI thread.
    void create_loadout(const Json& loadout);

    overlay::SearchOverlayWidget* search_overlay() const { return search_overlay_; }
    overlay::ToastManager* toast_manager() const { return toast_manager_.get(); }
    overlay::MapOverlay* map_overlay() const { return map_overlay_; }
    overlay::ExchangeOverlay* exchange_overlay() const { return exchange_overlay_; }
    overlay::NotificationsOverlay* notifications_overlay() const { return notifications_overlay_; }
    overlay::EntityOverlay* current_detail_overlay() const { return current_detail_overlay_; }
    overlay::EntityOverlay* current_profile_overlay() const { return current_profile_overlay_; }
    overlay::EntityOverlay* current_society_overlay() const { return current_society_overlay_; }

private:
    OverlaySlotArgs slot_args();
    void ensure_map_overlay();
    void connect_entity_overlay(overlay::EntityOverlay* created);

    const ui::OverlayContext& context_;
    overlay::OverlayManager& manager_;
    OverlayFactories factories_;
    platform::UrlOpener& url_opener_;

    // Null when it failed to build. The toggled overlays and the search bar
    // live for the run: their users only withdraw their wish to be visible.
    overlay::SearchOverlayWidget* search_overlay_ = nullptr;
    std::unique_ptr<overlay::ToastManager> toast_manager_;
    std::shared_ptr<exchange::ExchangeStore> exchange_store_;
    std::shared_ptr<exchange::FavouritesStore> favourites_store_;
    overlay::MapOverlay* map_overlay_ = nullptr;
    overlay::ExchangeOverlay* exchange_overlay_ = nullptr;
    overlay::NotificationsOverlay* notifications_overlay_ = nullptr;
    // Deleted when closed, so null counts as "exists but not visible".
    QPointer<overlay::EntityOverlay> current_detail_overlay_;
    std::vector<QPointer<overlay::EntityOverlay>> detail_overlays_;
    QPointer<overlay::EntityOverlay> current_profile_overlay_;
    QPointer<overlay::EntityOverlay> current_society_overlay_;
};

}  // namespace vardant::app
