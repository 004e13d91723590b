#pragma once
// The dropdown under a map view's location search field: up to twenty ranked
// locations, one row each, with one highlighted row that follows the mouse and
// the arrow keys. It never touches the map; its owner connects the signals.
// GUI thread only. Record names are outside text and show plainly.
#include <QFrame>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vardant::ui::maps {

// The boxes' background, shared by the dropdown and the info panel.
inline constexpr char OVERLAY_BG[] = "rgba(17, 17, 23, 0.88)";

class SearchResultRow : public QFrame {
    Q_OBJECT

public:
    // An empty `name_color` draws the name in the theme's text colour.
    SearchResultRow(int index, const QString& name, const QString& loc_type, const QString& name_color = {},
                    QWidget* parent = nullptr);

    void set_active(bool active);
    bool is_active() const { return active_; }

signals:
    void clicked(int index);
    void hovered(int index);

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
    bool active_ = false;
};

class SearchResultsList : public QFrame {
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 28;
    static constexpr int MAX_HEIGHT = 400;

    explicit SearchResultsList(QWidget* parent = nullptr);

    // Copies of the records, best first; empty hides the list.
    void set_results(std::vector<Json> results);
    void select_index(int index, bool scroll = false);
    // Moves the highlight to the first record with this `Id` (none for
    // nothing) without a signal.
    void highlight_by_id(std::optional<int64_t> id);
    void clear_highlight();
    // The highlighted record, or null.
    const Json* current_result() const;

    int selected_index() const { return selected_index_; }
    int result_count() const { return static_cast<int>(results_.size()); }
    const std::vector<SearchResultRow*>& rows() const { return rows_; }

signals:
    // A record, or null when the mouse leaves the list.
    void result_hovered(const Json& record);
    void result_clicked(const Json& record);

protected:
    void leaveEvent(QEvent* event) override;

private:
    void move_highlight(int index);

    std::vector<Json> results_;
    int selected_index_ = -1;
    std::vector<SearchResultRow*> rows_;
    QScrollArea* scroll_ = nullptr;
    QWidget* container_ = nullptr;
    QVBoxLayout* rows_layout_ = nullptr;
};

// "rgb(r, g, b)" from a record's `_mob_color`, or empty when it has none.
QString mob_color_css(const Json& record);
// `_mob_display_name`, else `Name`, else `fallback`.
QString location_display_name(const Json& record, const QString& fallback);
// Gives `box` the look of the map boxes (background, frame, corners) under
// `object_name` and fills it with their scroll area, inside the frame: no
// horizontal bar, a thin vertical one.
QScrollArea* make_map_box(QFrame* box, const QString& object_name);

}  // namespace vardant::ui::maps
