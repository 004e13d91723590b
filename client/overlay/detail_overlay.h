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

namespace vardant::overlay::detail_overlay {

// Geometry of the card.
inline constexpr int DETAIL_WIDTH = 340;
inline constexpr int BODY_HEIGHT = 280;
inline constexpr int TAB_STRIP_W = 28;
inline constexpr int TAB_BTN_SIZE = 22;
inline constexpr int TITLE_HEIGHT = 24;

// Colours shared by the card, its tabs and row builders and its calculators.
inline constexpr char BG_COLOR[] = "rgba(20, 20, 30, 180)";
inline constexpr char TITLE_BG[] = "rgba(30, 30, 45, 200)";
inline constexpr char TAB_BG[] = "rgba(25, 25, 40, 180)";
inline constexpr char TAB_ACTIVE_BG[] = "rgba(60, 60, 90, 180)";
inline constexpr char TAB_HOVER_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char TEXT_COLOR[] = "#e0e0e0";
inline constexpr char TEXT_DIM[] = "#999999";
inline constexpr char TEXT_BRIGHT[] = "#ffffff";
inline constexpr char ACCENT[] = "#00ccff";
inline constexpr char SECTION_COLOR[] = "#00ccff";
inline constexpr char BADGE_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char FOOTER_BG[] = "rgba(25, 25, 40, 160)";
inline constexpr char HIGHLIGHT_COLOR[] = "#4ade80";
inline constexpr char NAV_DISABLED[] = "#444444";
inline constexpr char SUCCESS_COLOR[] = "#16a34a";

// The small transparent icon buttons of the title bar and the rows.
inline constexpr char BTN_STYLE[] =
    "QPushButton { background: transparent; border: none; border-radius: 3px; padding: 0px; }"
    " QPushButton:hover { background: rgba(60, 60, 80, 200); }";

}  // namespace vardant::overlay::detail_overlay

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
