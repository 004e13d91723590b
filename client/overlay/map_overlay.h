#pragma once
// The map overlay (a stand-in until its subsystem lands in game). Its close
// button only withdraws the wish to be visible, so the toggle finds the same
// object again. The exchange overlay lives in exchange_overlay.h.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/overlay/exchange_overlay.h"
#include "client/overlay/overlay_widget.h"
#include "client/overlay/standin_panel.h"
#include "client/ui/payloads.h"

namespace vardant::api {
class DataClient;
}  // namespace vardant::api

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

}  // namespace vardant::overlay
