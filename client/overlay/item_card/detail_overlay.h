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
    ui::Navigation* navigation() override { return _navigation; }

    void set_pinned(bool pinned) override;
    void _navigate_to(Json reference) override;
    void _navigate_back();
    void _navigate_forward();
    void _handle_entity_click(const Json& reference);
    void _toggle_minify();
    void _toggle_expand();
    void _switch_tab(int index);
    // The exchange listing address of the loaded entity.
    std::optional<std::string> _get_exchange_url() const;

    // State and parts, for the owner and for tests.
    const std::vector<Json>& history() const { return _history; }
    const Json& current_reference() const { return _history[static_cast<size_t>(_history_index)]; }
    bool expanded() const { return _expanded; }
    bool minified() const;
    const std::vector<std::string>& tab_ids() const { return _tab_ids; }
    const std::vector<QPushButton*>& tab_buttons() const { return _tab_buttons; }
    int current_tab() const { return _current_tab; }
    // The page of a tab id; null for an id the card has not.
    QScrollArea* page(const std::string& tab_id) const;
    const std::optional<Json>& full_record() const { return _full_record; }
    const std::string& page_type_id() const { return _page_type_id; }
    CalcStatsPanelBase* stats_panel() const { return _stats_panel.data(); }
    CalcTabBase* calc_tab() const { return _calc_tab.data(); }
    QWidget* title_bar() const { return _title_bar; }
    ElidedLabel* title_label() const { return _title; }
    QLabel* badge() const { return _badge; }
    QPushButton* pin_button() const { return _pin_button; }
    QPushButton* back_button() const { return _back_button; }
    QPushButton* forward_button() const { return _forward_button; }
    QPushButton* close_button() const { return _close_button; }
    QPushButton* wiki_button() const { return _wiki_button; }
    QPushButton* expand_button() const { return _expand_button; }
    QWidget* body() const { return _body; }
    ui::MapCanvas* map_canvas() const { return _map_canvas.data(); }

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
    void _load_item(const Json& reference, bool start_fetch = true);
    void _fetch_entity();
    using ListGetter = std::shared_ptr<const Json> (api::DataClient::*)(std::string_view);
    using ListArrival = void (DetailOverlayWidget::*)(const Json&);
    // A failed fetch shows its line and "Retry" on the page of `tab_id`; an
    // empty answer that did not fail keeps the placeholder.
    void fetch_list(const char* thread_name, const char* tab_id, ListGetter get, ListArrival arrive);
    void show_page_failure(const std::string& tab_id, const QString& message, std::function<void()> retry);
    void _fetch_acquisition();
    void _fetch_usage();
    void _on_entity_loaded(const Json& record, const std::string& page_type_id);
    // The record of `name` could not be had: `message` on the pages that wait
    // for it, with a retry when the fetch failed (rather than found nothing).
    void _on_entity_missing(const std::string& name, const QString& message, bool retry);
    void _on_acquisition_loaded(const Json& reply);
    void _on_usage_loaded(const Json& reply);
    void build_entity_tabs();
    void _init_calculator();
    void _init_tiers_tab();
    void _init_construction_tab();
    void _position_calc_stats_panel();
    void drop_stats_panel();
    void sync_stats_panel();
    QWidget* _build_map_content(const Json& record);
    void _fetch_map_data(const std::string& planet);
    void _on_map_data_ready(const Json& planet, const QImage& image,
                            const std::shared_ptr<const Json>& locations);
    void _on_map_location_clicked(const Json& location);
    EntityClick entity_click();
    std::string current_name() const;

    std::shared_ptr<api::DataClient> _data_client;
    std::shared_ptr<api::VardantClient> _vardant_client;
    platform::UrlOpener* _url_opener;
    ui::Navigation* _navigation;
    DetailCalculators _calculators;

    std::vector<Json> _history;
    int _history_index = 0;
    bool _expanded = false;
    std::optional<QPoint> _click_origin;

    std::vector<TabDef> _tab_defs;
    std::vector<std::string> _tab_ids;
    std::vector<QPushButton*> _tab_buttons;
    std::map<std::string, QScrollArea*> _pages;
    int _current_tab = 0;
    std::optional<Json> _full_record;
    std::string _page_type_id;
    std::optional<Json> _acquisition;
    std::optional<Json> _usage;
    QPointer<CalcTabBase> _calc_tab;
    QPointer<CalcStatsPanelBase> _stats_panel;
    bool _tiers_built = false;
    bool _construction_built = false;
    QPointer<ui::MapCanvas> _map_canvas;
    QPointer<QLabel> _map_loading;

    QWidget* _title_bar = nullptr;
    QPushButton* _pin_button = nullptr;
    QPushButton* _back_button = nullptr;
    QPushButton* _forward_button = nullptr;
    ElidedLabel* _title = nullptr;
    QLabel* _badge = nullptr;
    QPushButton* _close_button = nullptr;
    QWidget* _body = nullptr;
    QWidget* _tab_strip = nullptr;
    QStackedWidget* _stack = nullptr;
    QPushButton* _wiki_button = nullptr;
    QPushButton* _expand_button = nullptr;
};

}  // namespace vardant::overlay::item_card
