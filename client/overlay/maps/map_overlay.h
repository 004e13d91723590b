#pragma once
// The map overlay. Its close button only withdraws the wish to be visible,
// so the toggle finds the same object again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <chrono>
#include <optional>
#include <vector>

#include "client/overlay/overlay_widget.h"
#include "client/ui/pages/maps/map_view_logic.h"
#include "client/ui/payloads.h"
#include "client/ui/ui_wiring.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vardant::api {
class DataClient;
}  // namespace vardant::api

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {
class MapCanvas;
class PlanetImageCache;
}  // namespace vardant::ui

namespace vardant::ui::maps {
class LocationInfoPanel;
class SearchResultsList;
}  // namespace vardant::ui::maps

namespace vardant::exchange {
class ExchangeStore;
class FavouritesStore;
}  // namespace vardant::exchange

namespace vardant::overlay {

// The map overlay's own sizes, colours and icon; the rest are the overlay
// palette's.
struct MapSizePreset {
    const char* label;
    int map_width;
    int map_height;
    const char* tooltip;
};
// The map area's sizes; the window adds the title bar and the footer.
inline constexpr MapSizePreset MAP_SIZE_PRESETS[3] = {{"S", 480, 360, "Small (480\u00d7360)"},
                                                      {"M", 680, 480, "Medium (680\u00d7480)"},
                                                      {"L", 920, 620, "Large (920\u00d7620)"}};
inline constexpr int MAP_TITLE_H = 24;
inline constexpr int MAP_FOOTER_H = 24;
inline constexpr char MAP_PANEL_BG[] = "rgba(17, 17, 23, 224)";
inline constexpr char MAP_SIDEBAR_BG[] = "rgba(25, 25, 40, 180)";
inline constexpr char MAP_BG[] = "rgba(30, 30, 45, 160)";
inline constexpr char MAP_HOVER_BG[] = "rgba(50, 50, 70, 160)";
inline constexpr char MAP_ACTIVE_BG[] = "rgba(60, 60, 90, 180)";
// A folded map on the 24-unit grid.
inline constexpr char MAP_FOLDED_MAP[] =
    R"(<path d="M3 6.5 9 4l6 2.5L21 4v13.5L15 20l-6-2.5L3 20z M9 4v13.5 M15 6.5V20" fill="none" )"
    R"(stroke="currentColor" stroke-width="2" stroke-linejoin="round"/>)";

struct MapOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    // Null: no planet is ever loaded (the map stays on "Loading map...").
    std::shared_ptr<api::DataClient> data_client;
    OverlayManager* manager = nullptr;
    // The mob pages' browser when there is no door.
    platform::UrlOpener& url_opener;
    ConfigFileOps* file_ops = nullptr;
    // Opens a clicked mob's card and the Maps page; null: a mob opens its
    // page in the browser, and the Maps page does not open.
    ui::Navigation* navigation = nullptr;
};

// The info window beside or inside the map: frameless, on top, translucent,
// unknown to the overlay manager; the overlay shows, hides and places it.
class InfoPanelWrapper : public QWidget {
    Q_OBJECT
public:
    InfoPanelWrapper(double opacity, std::chrono::milliseconds copied_feedback);
    ui::maps::LocationInfoPanel* panel() const { return panel_; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    ui::maps::LocationInfoPanel* panel_ = nullptr;
};

class MapOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit MapOverlay(const MapOverlayArgs& args, ui::maps::MapsTiming timing = {},
                        std::optional<ui::maps::PlanetSource> source = {});
    ~MapOverlay() override;

    void set_wants_visible(bool visible) override;
    // Expands, wants to be visible, raises, then goes to the location.
    void open_at_location(const std::string& planet_name, int64_t location_id);
    void navigate_to_location(const std::string& planet_name, int64_t location_id);
    // The close button and the wiring's toggle.
    void toggle_visibility();

    void set_size(int step);
    void toggle_minify();
    void ensure_expanded();
    void open_in_maps_tab();
    void position_info_wrapper();

    bool minified() const { return minified_; }
    bool info_showing() const { return info_showing_; }
    InfoPanelWrapper* info_wrapper() const { return info_wrapper_.get(); }
    ui::maps::MapViewLogic& logic() const { return *logic_; }
    ui::MapCanvas* canvas() const { return canvas_; }
    QWidget* map_area() const { return map_area_; }
    QWidget* title_bar() const { return title_bar_; }
    QWidget* body() const { return body_; }
    QLabel* title_label() const { return title_; }
    QPushButton* size_button(int step) const { return size_buttons_[static_cast<size_t>(step)]; }
    QPushButton* open_in_maps_button() const { return open_in_maps_; }
    QLineEdit* search_field() const { return search_; }
    QComboBox* picker() const { return picker_; }
    ui::maps::SearchResultsList* dropdown() const { return dropdown_; }
    QFrame* top_box() const { return top_box_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_title_bar(QVBoxLayout* layout);
    void build_body(QVBoxLayout* layout);
    void style_size_buttons();
    // The chosen size step's size, or its title bar alone.
    void fix_window_size(bool bar_only);
    void place_floating();
    void show_panel(const Json& record, const Json& planet);
    void panel_hidden();
    void on_mob_clicked(const QString& mob);
    void place_info_later();

    platform::UrlOpener& url_opener_;
    ui::Navigation* navigation_;
    std::shared_ptr<ui::PlanetImageCache> images_;
    int size_idx_ = 1;
    bool minified_ = false;
    bool info_showing_ = false;
    std::optional<QPoint> click_origin_;
    bool press_in_title_ = false;
    QWidget* title_bar_ = nullptr;
    QLabel* title_ = nullptr;
    std::vector<QPushButton*> size_buttons_;
    QWidget* body_ = nullptr;
    QWidget* map_area_ = nullptr;
    ui::MapCanvas* canvas_ = nullptr;
    QFrame* top_box_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    ui::maps::SearchResultsList* dropdown_ = nullptr;
    QLabel* loading_ = nullptr;
    std::vector<QPushButton*> layer_buttons_;
    QPushButton* open_in_maps_ = nullptr;
    QLabel* planet_label_ = nullptr;
    std::unique_ptr<InfoPanelWrapper> info_wrapper_;
    ui::maps::MapViewLogic* logic_ = nullptr;
};

}  // namespace vardant::overlay
