#pragma once
// The line chart of the inventory's value over its imports, painted from
// value_chart_geometry; hovering shows a point's value, date and count.
// GUI thread only.
#include "client/core/json.h"
#include "client/ui/dialogs/inventory/value_chart_geometry.h"

#include <QWidget>

#include <optional>
#include <vector>

namespace vardant::ui {

class ValueChart : public QWidget {
    Q_OBJECT
public:
    explicit ValueChart(QWidget* parent = nullptr);

    // Replaces the points (value-history entries), clears the hover, repaints.
    void set_data(const Json& value_history);
    const std::vector<ChartPoint>& points() const { return points_; }
    std::optional<std::size_t> hovered() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::vector<ChartPoint> points_;
    std::optional<std::size_t> hovered_;
};

}  // namespace vardant::ui
