#pragma once
// The item detail card: an in-game overlay that shows one wiki entity (item,
// creature, location, mission, vendor, skill, profession ...) with a vertical
// tab strip beside lazily filled tab pages, and browses between entities in
// place with back and forward. The entity record, acquisition, usage and map
// data are fetched on short-lived daemon threads that hold their own copies
// of what they use; results come back as functions posted to the GUI thread,
// which do nothing once the card is gone, and replies for an entity the card
// has left are dropped by name. Everything else runs on the GUI thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QString>

#include "client/overlay/entity_overlay.h"
#include "client/overlay/item_card/detail_calculators.h"
#include "client/overlay/item_card/detail_palette.h"
#include "client/overlay/item_card/detail_rows.h"
#include "client/ui/ui_wiring.h"
#include "client/ui/widgets/map_canvas.h"

class QImage;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace vardant {
class ConfigFileOps;
}  // namespace vardant

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::ui {
class MapCanvas;
}  // namespace vardant::ui

namespace vardant::api {
class DataClient;
class VardantClient;
}  // namespace vardant::api

namespace vardant::overlay {
class ElidedLabel;
}  // namespace vardant::overlay

namespace vardant::overlay::item_card {

struct DetailOverlayArgs {
    Json reference;
    AppConfig& config;
    std::filesystem::path config_path;
    std::shared_ptr<api::DataClient> data_client;
    // Only the calculators use it; may be null.
    std::shared_ptr<api::VardantClient> vardant_client;
    OverlayManager* manager = nullptr;
    // Null: the real file operations.
    ConfigFileOps* file_ops = nullptr;
    // Where exchange and description links open; null: nothing opens.
    platform::UrlOpener* url_opener = nullptr;
    DetailCalculators calculators = {};
    // Where the card's map buttons show a location; null: they do nothing.
    ui::Navigation* navigation = nullptr;
};

// One tab of the strip.
struct TabDef {
    const char* icon;
    QString tooltip;
    std::string id;
};

class DetailOverlayWidget : public EntityOverlay, public ui::NavigationHost {
    Q_OBJECT
public:
    static constexpr int STACK_OFFSET = 24;

    explicit DetailOverlayWidget(const DetailOverlayArgs& args);
    ~DetailOverlayWidget() override;

    // The door of the card's rows and tabs.
    ui::Navigation* navigation() override { return navigation_; }

    void set_pinned(bool pinned) override;
    void navigate_to(Json reference) override;
    void navigate_back();
    void navigate_forward();
    void handle_entity_click(const Json& reference);
    void toggle_minify();
    void toggle_expand();
    void switch_tab(int index);
    // The exchange listing address of the loaded entity.
    std::optional<std::string> get_exchange_url() const;

    // State and parts, for the owner and for tests.
    const std::vector<Json>& history() const { return history_; }
    const Json& current_reference() const { return history_[static_cast<size_t>(history_index_)]; }
    bool expanded() const { return expanded_; }
    bool minified() const;
    const std::vector<std::string>& tab_ids() const { return tab_ids_; }
    const std::vector<QPushButton*>& tab_buttons() const { return tab_buttons_; }
    int current_tab() const { return current_tab_; }
    // The page of a tab id; null for an id the card has not.
    QScrollArea* page(const std::string& tab_id) const;
    const std::optional<Json>& full_record() const { return full_record_; }
    const std::string& page_type_id() const { return page_type_id_; }
    CalcStatsPanelBase* stats_panel() const { return stats_panel_.data(); }
    CalcTabBase* calc_tab() const { return calc_tab_.data(); }
    QWidget* title_bar() const { return title_bar_; }
    ElidedLabel* title_label() const { return title_; }
    QLabel* badge() const { return badge_; }
    QPushButton* pin_button() const { return pin_button_; }
    QPushButton* back_button() const { return back_button_; }
    QPushButton* forward_button() const { return forward_button_; }
    QPushButton* close_button() const { return close_button_; }
    QPushButton* wiki_button() const { return wiki_button_; }
    QPushButton* expand_button() const { return expand_button_; }
    QWidget* body() const { return body_; }
    ui::MapCanvas* map_canvas() const { return map_canvas_.data(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_title_bar(QVBoxLayout* layout);
    void build_body(QVBoxLayout* layout);
    void redraw_pin();
    void update_nav_buttons();
    void renew_title();
    void restyle_tabs();
    void rebuild_tabs(std::vector<TabDef> defs);
    QScrollArea* make_page(const std::string& tab_id);
    void set_page_content(const std::string& tab_id, QWidget* content);
    // Shows the pages of `reference` (the current entry) on their placeholders
    // and, unless told otherwise, starts its fetch.
    void load_item(const Json& reference, bool start_fetch = true);
    void fetch_entity();
    using ListGetter = std::shared_ptr<const Json> (api::DataClient::*)(std::string_view);
    using ListArrival = void (DetailOverlayWidget::*)(const Json&);
    // A failed fetch shows its line and "Retry" on the page of `tab_id`; an
    // empty answer that did not fail keeps the placeholder.
    void fetch_list(const char* thread_name, const char* tab_id, ListGetter get, ListArrival arrive);
    void show_page_failure(const std::string& tab_id, const QString& message, std::function<void()> retry);
    void fetch_acquisition();
    void fetch_usage();
    void on_entity_loaded(const Json& record, const std::string& page_type_id);
    // The record of `name` could not be had: `message` on the pages that wait
    // for it, with a retry when the fetch failed (rather than found nothing).
    void on_entity_missing(const std::string& name, const QString& message, bool retry);
    void on_acquisition_loaded(const Json& reply);
    void on_usage_loaded(const Json& reply);
    void build_entity_tabs();
    void init_calculator();
    void init_tiers_tab();
    void init_construction_tab();
    void position_calc_stats_panel();
    void drop_stats_panel();
    void sync_stats_panel();
    QWidget* build_map_content(const Json& record);
    void fetch_map_data(const std::string& planet);
    void on_map_data_ready(const Json& planet, const QImage& image,
                           const std::shared_ptr<const Json>& locations);
    void on_map_location_clicked(const Json& location);
    EntityClick entity_click();
    std::string current_name() const;

    std::shared_ptr<api::DataClient> data_client_;
    std::shared_ptr<api::VardantClient> vardant_client_;
    platform::UrlOpener* url_opener_;
    ui::Navigation* navigation_;
    DetailCalculators calculators_;

    std::vector<Json> history_;
    int history_index_ = 0;
    bool expanded_ = false;
    std::optional<QPoint> click_origin_;

    std::vector<TabDef> tab_defs_;
    std::vector<std::string> tab_ids_;
    std::vector<QPushButton*> tab_buttons_;
    std::map<std::string, QScrollArea*> pages_;
    int current_tab_ = 0;
    std::optional<Json> full_record_;
    std::string page_type_id_;
    std::optional<Json> acquisition_;
    std::optional<Json> usage_;
    QPointer<CalcTabBase> calc_tab_;
    QPointer<CalcStatsPanelBase> stats_panel_;
    bool tiers_built_ = false;
    bool construction_built_ = false;
    QPointer<ui::MapCanvas> map_canvas_;
    QPointer<QLabel> map_loading_;

    QWidget* title_bar_ = nullptr;
    QPushButton* pin_button_ = nullptr;
    QPushButton* back_button_ = nullptr;
    QPushButton* forward_button_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* badge_ = nullptr;
    QPushButton* close_button_ = nullptr;
    QWidget* body_ = nullptr;
    QWidget* tab_strip_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QPushButton* wiki_button_ = nullptr;
    QPushButton* expand_button_ = nullptr;
};

}  // namespace vardant::overlay::item_card
