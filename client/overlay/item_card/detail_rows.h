#pragma once
// The row and widget builders every page of the item detail card is made of:
// section headings, label/value rows, list rows, pill bars, placeholders, the
// exchange link, the waypoint and map buttons, damage bars and the Skill and
// Effects sections. Each builder returns a new, transparent widget the caller
// owns. Text that comes from records is always shown plain. GUI thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qnamespace.h>
#include <QString>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace vardant::platform {
class UrlOpener;
}  // namespace vardant::platform

namespace vardant::overlay::item_card {

// Shows an entity reference; empty: rows that would link are plain rows.
using EntityClick = std::function<void(const Json& reference)>;
// A Details builder: a pure function of the full record.
using DetailsBuilder = QWidget* (*)(const Json& record, std::string_view page_type_id,
                                    const EntityClick& on_entity);

struct DetailTiming {
    // How long the waypoint button shows its check mark after a copy.
    std::chrono::milliseconds copied_feedback{1500};
};

inline constexpr int BAR_HEIGHT = 6;
inline constexpr int TYPE_LABEL_W = 55;
// The waypoint's copy and check icons and the map icon, on the 24-unit grid.
extern const char COPY_SVG[];
extern const char CHECK_SVG[];
extern const char TAB_MAP_SVG[];

// Object names the rows carry, so that tests and tools read a page back.
inline constexpr char SECTION_NAME[] = "detailSection";
inline constexpr char ROW_NAME[] = "detailRow";
inline constexpr char ROW_LABEL_NAME[] = "detailRowLabel";
inline constexpr char ROW_VALUE_NAME[] = "detailRowValue";

// The section heading, shown in upper case.
QLabel* section_label(const QString& text);
// Adds a section heading to a detail page's column.
void heading(QVBoxLayout* layout, const char* text);
// Ends a detail page's column: its rows keep to the top.
QWidget* finish(QWidget* page, QVBoxLayout* layout);
bool non_empty_list(const Json& value);
// Properties.Economy.<key> of a record, null when absent.
const Json& economy(const Json& record, const char* key);
// Linked (label in the accent colour, pointing hand) when `entity` is a record
// and `on_click` is set.
QWidget* stat_row(const QString& label, const QString& value, const char* label_color = nullptr,
                  bool highlight = false, const Json& entity = Json(), const EntityClick& on_click = {});
// Calls `callback` with a copy of `entity`, `_force_new` true added for the middle button.
void entity_click_handler(const Json& entity, const EntityClick& callback, Qt::MouseButton button);
// Makes `label` an entity link: a mouse press runs entity_click_handler.
void make_entity_link(QLabel* label, const Json& entity, const EntityClick& on_click);
// A row of the list tabs; `info_color` null: the dim text colour.
QWidget* acq_row(const QString& name, const QString& info, const Json& entity = Json(),
                 const EntityClick& on_click = {}, const char* info_color = nullptr);
QPushButton* sub_nav_pill(const QString& label, QScrollArea* scroll_area, QWidget* target);
QWidget* sub_nav_bar(const std::vector<std::pair<QString, QWidget*>>& pills, QScrollArea* scroll_area);
QWidget* make_centered_label(const QString& text);
// Nothing is opened for an address that is not http(s).
QPushButton* make_exchange_link(const QString& text, const std::string& url, platform::UrlOpener& opener);
std::pair<QWidget*, QVBoxLayout*> details_container();

// "/wp [planet, lon, lat, alt, name]"; an absent or null altitude is 100.
std::string waypoint_text(const std::string& planet, const Json& coordinates, const std::string& name);
QPushButton* overlay_waypoint_btn(const std::string& planet, const Json& coordinates, const std::string& name,
                                  const DetailTiming& timing = {});
QPushButton* overlay_map_btn(const std::string& planet, const Json& location_id);
// Shows a location through the door `from` finds (the card's, the window's);
// nothing without one, or without a planet or a location id other than 0.
void open_location_on_map(QWidget* from, const std::string& planet, const Json& location_id);

// Stretch factors of a bar's fill and rest.
std::pair<int, int> bar_stretch(double value, double max);
QWidget* overlay_damage_bars(const Json& spread, const QString& label = {}, bool percent_mode = true,
                             bool show_total = false);
// A mob spawn's difficulty label in its band's colour.
QLabel* difficulty_badge(int band, const std::string& label);
void add_skill_section(QVBoxLayout* layout, const Json& record);
void add_effects_section(QVBoxLayout* layout, const Json& record, const std::vector<std::string>& keys);

// Python-like truth of a record value: null, false, 0, "" and empty lists and maps are false.
bool truthy(const Json& value);

// The coordinates row and the button row of the location, vendor and mission
// Details; nothing unless longitude and latitude are both present. A null
// `map_id` leaves the map button out.
void add_coordinate_rows(QVBoxLayout* layout, const std::string& planet, const Json& coordinates,
                         const std::string& name, const Json& map_id);

}  // namespace vardant::overlay::item_card
