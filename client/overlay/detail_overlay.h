#pragma once
// The item detail overlay (stand-in until the item pages land in game): shows
// the entity it was opened for and keeps the navigation history.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/overlay/entity_overlay.h"
#include "client/overlay/standin_panel.h"

namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::overlay {

// Set by the overlay wiring; the map buttons call it. GUI thread only.
extern std::function<void(const std::string& planet, int64_t location_id)> _map_overlay_callback;

struct DetailOverlayArgs {
    Json item;
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::DataClient> data_client;
    std::shared_ptr<api::VardantClient> vardant_client;
    OverlayManager* manager = nullptr;
};

class DetailOverlayWidget : public EntityOverlay {
    Q_OBJECT
public:
    static constexpr int STACK_OFFSET = 24;

    explicit DetailOverlayWidget(const DetailOverlayArgs& args);

    void set_pinned(bool pinned) override;
    void _navigate_to(Json item) override;

    const std::vector<Json>& history() const { return _history; }
    int history_index() const { return _history_index; }
    const StandinPanel& panel() const { return _panel; }

private:
    void redraw();

    std::vector<Json> _history;
    int _history_index = 0;
    StandinPanel _panel;
};

}  // namespace vardant::overlay
