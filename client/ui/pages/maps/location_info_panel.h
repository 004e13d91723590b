#pragma once
// The box that describes the selected location of a map view: its
// coordinates with a button that copies the game's waypoint command, the
// three closest teleporters, and for a mob area its difficulty, density, mobs
// and maturities. It never touches the map; its owner connects the signals.
// GUI thread only. Names, types, notes and descriptions are outside text and
// show plainly.
#include <QFrame>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

#include "client/core/json.h"

class QLabel;
#include <QPushButton>
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace vardant::ui::maps {

// The waypoint command the game reads: "/wp [planet, lon, lat, alt, name]",
// or nothing when the record lacks a longitude or latitude. An altitude that
// is absent, null or 0 is written 100.
std::optional<QString> waypoint_text(const Json& loc, const QString& planet_name);
// Below 1000 whole metres ("1000 m" for 999.6), from 1000 on kilometres with one decimal.
QString distance_text(double meters);

class LocationInfoPanel : public QFrame {
    Q_OBJECT

public:
    explicit LocationInfoPanel(QWidget* parent = nullptr,
                               std::chrono::milliseconds copied_feedback = std::chrono::milliseconds(1500));

    // Builds the panel anew for `loc` on `planet`, whose whole list is
    // `all_locations` (a JSON array), shows and raises it.
    void set_location(const Json& loc, const Json& planet, const Json& all_locations);
    void fit_height();

    QWidget* content() const { return content_; }
    QVBoxLayout* content_layout() const { return content_layout_; }
    // The waypoint button of the current content, or null.
    QPushButton* copy_button() const { return copy_button_; }
    const QString& planet_name() const { return planet_name_; }

signals:
    void close_clicked();
    void teleporter_clicked(const Json& teleporter);
    // A teleporter, or null when the mouse leaves its row.
    void teleporter_hovered(const Json& teleporter);
    void mob_clicked(const QString& mob);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void add_separator();
    void add_section_header(const QString& text);
    void add_stat_row(const QString& label, const QString& value, const QString& color = {});
    void add_muted_text(const QString& text, int top_margin);
    void add_coordinates(const Json& loc);
    void add_closest_teleporters(const Json& loc, const Json& all_locations);
    void add_mob_area(const Json& loc);
    void copy_waypoint();

    QString planet_name_;
    QString waypoint_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* content_layout_ = nullptr;
    QPointer<QPushButton> copy_button_;
    QTimer* copied_timer_ = nullptr;
};

}  // namespace vardant::ui::maps
