#pragma once
// What the Maps page and the map overlay do alike: the planet picker and its
// loads, the location search with its pause and keys, the layer toggles, and
// the ties between the canvas, the search dropdown and the info panel. Each
// view builds and places its own widgets and hands them here; the hooks are
// where the two views differ. GUI thread only.
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "client/ui/pages/maps/planet_loader.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTimer;
class QWidget;

namespace vardant::ui {
class LoadFailureNotice;
class MapCanvas;
}  // namespace vardant::ui

namespace vardant::ui::maps {

class LocationInfoPanel;
class SearchResultsList;

struct MapsTiming {
    std::chrono::milliseconds search_debounce{200};
    std::chrono::milliseconds copied_feedback{1500};
};

struct MapViewParts {
    MapCanvas* canvas = nullptr;
    QComboBox* picker = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* clear = nullptr;
    SearchResultsList* dropdown = nullptr;
    LocationInfoPanel* panel = nullptr;
    QLabel* loading = nullptr;
    // In LAYER_DEFS order, checkable.
    std::vector<QPushButton*> layers;
};

struct MapViewHooks {
    // Places the floating boxes after their contents changed.
    std::function<void()> place_floating;
    // Raises the floating boxes once new planet data is drawn.
    std::function<void()> raise_floating;
    // Shows `record` of `planet` in the info panel (the view's own way).
    std::function<void(const Json& record, const Json& planet)> show_panel;
    // The panel has been hidden and the canvas selection cleared.
    std::function<void()> panel_hidden;
    // New planet data was accepted and drawn.
    std::function<void(const Json& planet)> planet_accepted;
    std::function<void(const QString& mob)> mob_clicked;
    // Restyles a layer toggle after it changed.
    std::function<void(QPushButton* button, bool on)> style_layer;
    // The clear button shows (and the field joins it) while the text holds more than white space.
    std::function<void(bool joined)> style_search_row;
};

class MapViewLogic : public QObject {
    Q_OBJECT

public:
    // Starts the planet-list load at once; `parts` must outlive this object
    // (they are the owning view's children, as is this object). Without a
    // loader no planet is ever loaded. A planet load that fails ends in a
    // notice with "Retry", centred where the loading text stands.
    MapViewLogic(MapViewParts parts, MapViewHooks hooks, std::unique_ptr<PlanetLoader> loader,
                 MapsTiming timing, QObject* parent);
    ~MapViewLogic() override;

    // Shows the location with `location_id` on the named planet; an id that
    // cannot be served now waits for the next accepted planet data.
    void navigate_to_location(const QString& planet_name, std::optional<int64_t> location_id);

    void on_planet_selected(int index);
    void on_planet_data_ready(const QString& slug, const Json& planet, const QImage& image,
                              SharedRecords locations);
    void on_planet_failed(const QString& slug, const QString& message);
    // Fetches the planet list again and reloads the current planet.
    void retry();
    void apply_search();
    void show_info_panel(const Json& record);
    void hide_info_panel();

    // The planet record of the current slug, or null.
    const Json* current_planet() const;
    const std::optional<std::string>& current_slug() const { return current_slug_; }
    bool loading() const { return loading_; }
    std::optional<int64_t> pending_location_id() const { return pending_location_id_; }
    const std::optional<Json>& selected_location() const { return selected_location_; }
    bool picker_filled() const { return planets_ != nullptr; }
    LoadFailureNotice* failure_notice() const { return failure_; }
    // How often the search ran; the tests' count of searches per pause.
    int apply_search_count() const { return apply_search_count_; }
    const MapViewParts& parts() const { return parts_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void populate_planet_combo(SharedRecords planets);
    int picker_index_of(const std::string& slug) const;
    void on_search_text_changed(const QString& text);
    void move_highlight(int step);
    void on_layer_toggled();
    void select_and_show(const Json& record);
    void place_failure();

    MapViewParts parts_;
    MapViewHooks hooks_;
    std::unique_ptr<PlanetLoader> loader_;
    QStandardItemModel* picker_model_ = nullptr;
    QTimer* search_timer_ = nullptr;
    // Stands where the loading text stands, over the loading text's parent.
    LoadFailureNotice* failure_ = nullptr;
    QWidget* failure_host_ = nullptr;
    SharedRecords planets_;
    std::optional<std::string> current_slug_;
    bool loading_ = false;
    std::optional<int64_t> pending_location_id_;
    // The planet of a navigation made before the picker was filled.
    std::optional<std::string> requested_slug_;
    std::optional<Json> selected_location_;
    int apply_search_count_ = 0;
};

// The creature's web page: "{base}/information/mobs/{slug}", the slug being
// the name's ASCII letters and digits in lower case.
std::string mob_page_url(const std::string& site_base, const QString& mob);

}  // namespace vardant::ui::maps
