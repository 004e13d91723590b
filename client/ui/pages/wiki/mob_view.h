#pragma once
// The detail view of one mob: level and health ranges, general, skill and
// codex cards, the damage each attack deals by maturity group, the
// maturities, where it spawns (difficulty, the waypoint command, the place
// on the Maps page) and its loot by how often it drops. Built whole in the
// constructor on the GUI thread; only the picture loads on a worker.
//
// The plain tables of the spawns and the loot are QTableWidgets with badges
// and icon buttons as cell widgets; their helpers live here too. The icon
// buttons take their look from the plain table's style sheet.
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <chrono>
#include <vector>

#include "client/ui/pages/wiki/calculator_table.h"
#include "client/ui/pages/wiki/info_detail_view.h"

namespace vardant::ui {

inline constexpr int BADGE_COL_WIDTH = 120;
inline constexpr int ICON_BUTTON_COL_WIDTH = 42;

// A coloured badge (not the view's accent badge).
QLabel* make_badge(const QString& text, const QString& fg, const QString& bg, QWidget* parent = nullptr);

// Copies the waypoint command on a click and shows a check mark until
// `restore` has passed.
class WaypointIconButton : public QToolButton {
    Q_OBJECT
public:
    WaypointIconButton(const QString& waypoint, std::chrono::milliseconds restore, QWidget* parent = nullptr);
    const QString& waypoint() const { return waypoint_; }
    bool showing_check() const { return showing_check_; }

private:
    void set_icon(bool check);

    QString waypoint_;
    std::chrono::milliseconds restore_;
    bool showing_check_ = false;
};

QToolButton* make_copy_button(const QString& waypoint,
                              std::chrono::milliseconds restore = std::chrono::milliseconds(1500),
                              QWidget* parent = nullptr);
// Switches the main window to the Maps page and, when that page can, shows
// the spawn there. Without a main window a click does nothing.
QToolButton* make_map_button(const Json& spawn_id, const QString& planet_name, QWidget* parent = nullptr);

// No row headers, no editing, selection or grid; the look of the wiki's plain tables.
QTableWidget* build_styled_table(const QStringList& headers, int row_count, QWidget* parent = nullptr);
// Column widths (`fixed_cols`: column → width), 32 px rows and a height for
// every row up to TABLE_MAX_HEIGHT, beyond which the table scrolls.
void finish_table(QTableWidget* table, int row_count, int stretch_col,
                  const std::vector<std::pair<int, int>>& fixed_cols);

class MobDetailView : public InfoDetailView {
    Q_OBJECT
public:
    explicit MobDetailView(DetailViewArgs args, QWidget* parent = nullptr);

private:
    void build();
    void add_damage_card();
    void add_maturities_section();
    void add_locations_section();
    void add_loots_section();
};

}  // namespace vardant::ui
