#pragma once
// The main window's Maps page: a planet map filling the page, with floating
// boxes over it (planet picker and location search at the top left, the
// search dropdown under them, the layer toggles at the bottom left, the info
// panel at the top right) and "Loading map..." while a planet loads.
// GUI thread only.
#include <QWidget>

#include <memory>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/maps/map_view_logic.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vardant {
struct AppConfig;
}  // namespace vardant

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

struct MapsPageArgs {
    std::shared_ptr<api::DataClient> data_client;
    AppConfig& config;
    platform::UrlOpener& url_opener;
    MapsTiming timing{};
    // Replaces the data client's getters (tests).
    std::optional<PlanetSource> source{};
};

class MapsPage : public QWidget, public MapsNavigation {
    Q_OBJECT

public:
    static constexpr int MARGIN = 16;

    // Throws std::invalid_argument without a data client.
    MapsPage(MapsPageArgs args, QWidget* parent = nullptr);
    ~MapsPage() override;

    // A `location_id` that is not an integer finds nothing.
    void navigate_to_location(const QString& planet_name, const Json& location_id) override;

    MapViewLogic& logic() const { return *logic_; }
    MapCanvas* canvas() const { return canvas_; }
    QComboBox* picker() const { return picker_; }
    QLineEdit* search_field() const { return search_; }
    QPushButton* clear_button() const { return clear_; }
    SearchResultsList* dropdown() const { return dropdown_; }
    LocationInfoPanel* info_panel() const { return panel_; }
    QLabel* loading_label() const { return loading_; }
    QFrame* top_box() const { return top_box_; }
    const std::vector<QPushButton*>& layer_buttons() const { return layer_buttons_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void place_floating();
    void raise_floating();
    void style_search_row(bool joined);

    AppConfig& config_;
    platform::UrlOpener& url_opener_;
    std::shared_ptr<PlanetImageCache> images_;
    MapCanvas* canvas_ = nullptr;
    QFrame* top_box_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    SearchResultsList* dropdown_ = nullptr;
    LocationInfoPanel* panel_ = nullptr;
    QWidget* layer_column_ = nullptr;
    std::vector<QPushButton*> layer_buttons_;
    QLabel* loading_ = nullptr;
    MapViewLogic* logic_ = nullptr;
};

}  // namespace vardant::ui::maps
