#pragma once
// The map and exchange overlays (stand-ins until their subsystems land in
// game). Their close buttons only withdraw the wish to be visible, so the
// toggles find the same object again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/overlay/overlay_widget.h"
#include "client/overlay/standin_panel.h"
#include "client/ui/payloads.h"

namespace vardant::api {
class DataClient;
}  // namespace vardant::api

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::overlay {

// Set by the overlay wiring; the map's mob links call it. GUI thread only.
extern std::function<void(Json)> _open_entity_callback;

struct MapOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::DataClient> data_client;
    OverlayManager* manager = nullptr;
};

class MapOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit MapOverlay(const MapOverlayArgs& args);
    void set_wants_visible(bool visible) override;
    void open_at_location(const std::string& planet, int64_t location_id);
    const StandinPanel& panel() const { return _panel; }

private:
    StandinPanel _panel;
};

struct ExchangeOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<exchange::ExchangeStore> store;
    std::shared_ptr<exchange::FavouritesStore> favourites;
    OverlayManager* manager = nullptr;
};

class ExchangeOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit ExchangeOverlay(const ExchangeOverlayArgs& args);
    void set_wants_visible(bool visible) override;
    const StandinPanel& panel() const { return _panel; }

signals:
    void open_entity(const vardant::Json& item);

private:
    std::shared_ptr<exchange::ExchangeStore> _store;
    std::shared_ptr<exchange::FavouritesStore> _favourites;
    StandinPanel _panel;
};

}  // namespace vardant::overlay
