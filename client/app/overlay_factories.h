#pragma once
// One factory per object the overlay wiring creates, so that tests can put
// recording doubles in place and later subsystems put their real classes in
// app::make_overlay_factories() and nowhere else. An empty slot means the
// object is not available in this build.
#include <functional>
#include <memory>
#include <string>

#include "client/core/json.h"

class QWidget;

namespace vardant::ui {
class Navigation;
struct OverlayContext;
}  // namespace vardant::ui

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::overlay {
class EntityOverlay;
class ExchangeOverlay;
class MapOverlay;
class NotificationsOverlay;
class OverlayManager;
class SearchOverlayWidget;
class ToastManager;
}  // namespace vardant::overlay

namespace vardant::app {

struct OverlaySlotArgs {
    const ui::OverlayContext& context;
    overlay::OverlayManager& manager;
    // Empty until the stores were made.
    std::shared_ptr<exchange::ExchangeStore> exchange_store;
    std::shared_ptr<exchange::FavouritesStore> favourites_store;
    // The overlays' door: the wiring's.
    ui::Navigation* navigation = nullptr;
};

struct OverlayFactories {
    std::function<overlay::SearchOverlayWidget*(const OverlaySlotArgs&)> search_bar;
    std::function<std::shared_ptr<exchange::ExchangeStore>(const OverlaySlotArgs&)> exchange_store;
    std::function<std::shared_ptr<exchange::FavouritesStore>(const OverlaySlotArgs&)> favourites_store;
    std::function<overlay::ToastManager*(const OverlaySlotArgs&)> toast_manager;
    std::function<overlay::MapOverlay*(const OverlaySlotArgs&)> map;
    std::function<overlay::ExchangeOverlay*(const OverlaySlotArgs&)> exchange;
    std::function<overlay::NotificationsOverlay*(const OverlaySlotArgs&)> notifications;
    std::function<overlay::EntityOverlay*(const OverlaySlotArgs&, const Json& item)> detail;
    std::function<overlay::EntityOverlay*(const OverlaySlotArgs&, const std::string& user_name)> profile;
    std::function<overlay::EntityOverlay*(const OverlaySlotArgs&, const std::string& society_name)> society;
    std::function<QWidget*(const OverlaySlotArgs&)> scan_highlight;
    std::function<QWidget*(const OverlaySlotArgs&)> scan_summary;
};

// The program's record: the real classes, and the stand-ins of the overlays
// whose subsystems have not landed.
OverlayFactories make_overlay_factories();

}  // namespace vardant::app
