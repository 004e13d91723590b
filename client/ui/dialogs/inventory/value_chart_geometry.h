#pragma once
// Where the value chart of the import history puts everything: the point of
// each import, the five grid lines and their labels, the three dates under the
// plot, the point under the mouse and its hover box. Qt-free numbers, so the
// widget only paints and tests check positions.
#include "client/core/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardant::ui {

// The plot leaves this much of the widget free on each side.
inline constexpr double CHART_MARGIN_LEFT = 65;
inline constexpr double CHART_MARGIN_RIGHT = 16;
inline constexpr double CHART_MARGIN_TOP = 20;
inline constexpr double CHART_MARGIN_BOTTOM = 30;

struct ChartPoint {
    double value = 0;       // estimate (else TT) plus the unresolved value
    std::string axis_date;  // "Mar 05", empty when the time does not read
    std::string full_date;  // "2024-03-05 10:20", empty when the time does not read
    int64_t item_count = 0;
    double unknown = 0;
};

// One point per value-history entry, in the service's order.
std::vector<ChartPoint> chart_points(const Json& value_history);

// An import time "%Y-%m-%d %H:%M" in its own offset (no conversion to local
// time); nothing when the text is no ISO time.
std::optional<std::string> import_time_text(const std::string& iso);
// "%b %d" with English month names whatever the locale.
std::optional<std::string> axis_date_text(const std::string& iso);

// Axis label: "2.5M", "1.5k", "999".
std::string format_chart_value(double value);

struct ChartRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ChartRect&, const ChartRect&) = default;
};

struct ChartGeometry {
    ChartRect plot;
    double min = 0;
    double range = 1;
    std::vector<std::array<double, 2>> positions;  // x, y of each point
    std::array<double, 5> grid_values{};           // bottom to top
    std::array<double, 5> grid_y{};
    std::array<std::size_t, 3> date_indices{};  // first, middle, last
};

// Nothing below two points: there is no chart then.
std::optional<ChartGeometry> value_chart_geometry(const std::vector<ChartPoint>& points, double width,
                                                  double height);

// The point nearest to the mouse in x; the first of equals.
std::optional<std::size_t> hovered_index(const ChartGeometry& geometry, double mouse_x);

// The hover box's lines: value, date (when it reads), count, unknown (when above 0).
std::vector<std::string> hover_lines(const ChartPoint& point);

// The box of `text_width` x `text_height` (its lines' extent) next to point
// `index`: right of and above it, flipped left at the widget's right edge and
// below the point at its top.
ChartRect hover_box(const ChartGeometry& geometry, std::size_t index, double text_width, double text_height,
                    double widget_width);

}  // namespace vardant::ui
