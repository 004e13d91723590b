/*
 * Turns value-history JSON into chart points and computes where they, the grid and the hover box
 * go for a given widget size. chart_points reads the entries leniently, value_chart_geometry
 * scales the points into the plot, and hovered_index and hover_box work on that geometry. Indices
 * are shared throughout: position i belongs to point i, so an index found from the mouse also
 * selects the point whose lines are shown. The functions keep no state. Y grows downwards, so
 * larger values get smaller y.
 */
#include "client/ui/dialogs/inventory/value_chart_geometry.h"

#include "client/core/inventory_utils.h"
#include "client/core/iso_time.h"
#include "client/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vardant::ui {
namespace {

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

double number_or_zero(const Json& point, const char* key) {
    if (!point.is_object()) return 0;
    const auto found = point.find(key);
    return found != point.end() && found->is_number() ? found->get<double>() : 0;
}

// Tells a missing number from a real 0, which number_or_zero cannot do.
bool has_number(const Json& point, const char* key) {
    return point.is_object() && point.contains(key) && point[key].is_number();
}

std::string two_digits(int value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

std::optional<std::string> import_time_text(const std::string& iso) {
    const auto time = parse_iso_time(iso);
    if (!time) return std::nullopt;
    const ChatTime& t = time->date_time;
    return std::to_string(t.year()) + "-" + two_digits(t.month()) + "-" + two_digits(t.day()) + " " +
           two_digits(t.hour()) + ":" + two_digits(t.minute());
}

std::optional<std::string> axis_date_text(const std::string& iso) {
    const auto time = parse_iso_time(iso);
    if (!time) return std::nullopt;
    return std::string(kMonths[static_cast<std::size_t>(time->date_time.month() - 1)]) + " " +
           two_digits(time->date_time.day());
}

std::vector<ChartPoint> chart_points(const Json& value_history) {
    std::vector<ChartPoint> points;
    if (!value_history.is_array()) return points;
    points.reserve(value_history.size());
    // Every entry yields a point, even one that is no object; that one has zeros and empty dates.
    for (const Json& entry : value_history) {
        ChartPoint point;
        point.unknown = number_or_zero(entry, "unknown_value");
        // An estimate of 0 still counts as an estimate. With total 50 and unknown 5, an estimate
        // of 0 gives 5, while a null or missing estimate gives 55.
        point.value = (has_number(entry, "estimated_value") ? number_or_zero(entry, "estimated_value")
                                                            : number_or_zero(entry, "total_value")) +
                      point.unknown;
        point.item_count = static_cast<int64_t>(number_or_zero(entry, "item_count"));
        const auto at = entry.is_object() ? entry.value("imported_at", Json()) : Json();
        if (at.is_string()) {
            // A time that does not parse becomes an empty string, which hover_lines leaves out.
            point.axis_date = axis_date_text(at.get<std::string>()).value_or("");
            point.full_date = import_time_text(at.get<std::string>()).value_or("");
        }
        points.push_back(std::move(point));
    }
    return points;
}

std::string format_chart_value(double value) {
    // The larger limit has to be tested first, or 2,500,000 would be shown in thousands.
    if (value >= 1'000'000) return format_fixed(value / 1'000'000, 1) + "M";
    if (value >= 1000) return format_fixed(value / 1000, 1) + "k";
    return format_fixed(value, 0);
}

std::optional<ChartGeometry> value_chart_geometry(const std::vector<ChartPoint>& points, double width,
                                                  double height) {
    // One point would make `last` 0 below and divide by it.
    if (points.size() < 2) return std::nullopt;
    ChartGeometry geometry;
    geometry.plot = {CHART_MARGIN_LEFT, CHART_MARGIN_TOP,
                     std::max(0.0, width - CHART_MARGIN_LEFT - CHART_MARGIN_RIGHT),
                     std::max(0.0, height - CHART_MARGIN_TOP - CHART_MARGIN_BOTTOM)};
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
    geometry.min = low->value;
    // Equal values would make the range 0 and the division below fail. With 1.0 the line lies on
    // the plot's bottom edge.
    geometry.range = high->value == low->value ? 1.0 : high->value - low->value;
    const double bottom = geometry.plot.y + geometry.plot.height;
    const double last = static_cast<double>(points.size() - 1);
    geometry.positions.reserve(points.size());
    // X follows the index, not the time, so points are evenly spaced. Values 100, 300, 200 in a
    // 281 x 150 widget have a 200 x 100 plot with its bottom at 120, and land at (65, 120), (165,
    // 20) and (265, 70).
    for (std::size_t i = 0; i < points.size(); ++i) {
        geometry.positions.push_back(
            {geometry.plot.x + static_cast<double>(i) / last * geometry.plot.width,
             bottom - (points[i].value - geometry.min) / geometry.range * geometry.plot.height});
    }
    // Quarters of the range from the bottom up: in that example 100, 150, 200, 250 and 300 at y
    // 120, 95, 70, 45 and 20.
    for (std::size_t step = 0; step < 5; ++step) {
        const double fraction = static_cast<double>(step) / 4;
        geometry.grid_values[step] = geometry.min + fraction * geometry.range;
        geometry.grid_y[step] = bottom - fraction * geometry.plot.height;
    }
    // Five points give 0, 2 and 4; two points give 0, 1 and 1.
    geometry.date_indices = {0, points.size() / 2, points.size() - 1};
    return geometry;
}

std::optional<std::size_t> hovered_index(const ChartGeometry& geometry, double mouse_x) {
    std::optional<std::size_t> nearest;
    double best = 0;
    for (std::size_t i = 0; i < geometry.positions.size(); ++i) {
        const double distance = std::fabs(geometry.positions[i][0] - mouse_x);
        // The strict comparison keeps the earlier point on a tie: with x at 65 and 165, a mouse at
        // 115 picks the first. There is no distance limit, so the margins select the nearest end
        // point.
        if (!nearest || distance < best) {
            nearest = i;
            best = distance;
        }
    }
    return nearest;
}

std::vector<std::string> hover_lines(const ChartPoint& point) {
    std::vector<std::string> lines = {inventory_utils::format_ped(point.value) + " PED"};
    if (!point.full_date.empty()) lines.push_back(point.full_date);
    lines.push_back(format_grouped(point.item_count) + " items");
    // This amount is already part of point.value and is listed as a share of it, not an addition.
    if (point.unknown > 0) lines.push_back("Unknown: " + inventory_utils::format_ped(point.unknown) + " PED");
    return lines;
}

ChartRect hover_box(const ChartGeometry& geometry, std::size_t index, double text_width, double text_height,
                    double widget_width) {
    // at() throws on an index past the end, so callers pass one that belongs to this geometry.
    const auto [px, py] = geometry.positions.at(index);
    ChartRect box{px + 10, 0, text_width + 16, text_height + 12};
    box.y = py - box.height - 5;
    // Point (265, 20) with text 100 x 45 in a widget 281 wide: the box is 116 x 57, and 275 + 116
    // passes the edge, so x becomes 139. Above the point y would be -42, so it becomes 30.
    if (box.x + box.width > widget_width) box.x = px - box.width - 10;
    if (box.y < 0) box.y = py + 10;
    return box;
}

}  // namespace vardant::ui
