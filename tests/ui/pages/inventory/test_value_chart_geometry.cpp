// Where the import history's value chart puts its points, grid, dates and
// hover box, checked on the value-history fixture and small tables.
#include <gtest/gtest.h>

#include "client/ui/dialogs/inventory/value_chart_geometry.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <fstream>

namespace vardant::ui {
namespace {

// Goes through chart_points, so these tests also cover how the stored records are read into
// points.
std::vector<ChartPoint> fixture_points() {
    std::ifstream in(test::inventory_service_fixtures() / "site" / "value_history.json", std::ios::binary);
    return chart_points(Json::parse(in));
}

// Points with a value and nothing else, for tests in which dates and item counts play no part.
std::vector<ChartPoint> values(std::initializer_list<double> list) {
    std::vector<ChartPoint> points;
    for (const double v : list) {
        ChartPoint point;
        point.value = v;
        points.push_back(point);
    }
    return points;
}

// The plot is the 681 by 200 area less 65 on the left, 16 on the right, 20 above and 30 below.
// Values run from 1000 at y 170 to 2500 at y 20, so 1500 lies a third of the way up: 170 - 150 / 3
// = 120.
TEST(InventoryChartGeometry, FixturePointsGridAndDates) {
    const auto points = fixture_points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].value, 1000);
    EXPECT_EQ(points[1].value, 1500);  // no estimate: TT plus unknown
    EXPECT_EQ(points[2].value, 2500);
    const auto geometry = value_chart_geometry(points, 681, 200);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->plot, (ChartRect{65, 20, 600, 150}));
    std::vector<std::string> labels;
    for (const double v : geometry->grid_values) labels.push_back(format_chart_value(v));
    // Five grid lines cut the range into four steps of 375: 1000, 1375, 1750, 2125 and 2500, shown
    // rounded to one decimal.
    EXPECT_EQ(labels, (std::vector<std::string>{"1.0k", "1.4k", "1.8k", "2.1k", "2.5k"}));
    EXPECT_EQ(geometry->grid_y, (std::array<double, 5>{170, 132.5, 95, 57.5, 20}));
    EXPECT_EQ(geometry->positions[0], (std::array<double, 2>{65, 170}));
    EXPECT_EQ(geometry->positions[1], (std::array<double, 2>{365, 120}));
    EXPECT_EQ(geometry->positions[2], (std::array<double, 2>{665, 20}));
    std::vector<std::string> dates;
    for (const auto i : geometry->date_indices) dates.push_back(points[i].axis_date);
    EXPECT_EQ(dates, (std::vector<std::string>{"Mar 01", "Mar 05", "Mar 09"}));
    EXPECT_EQ(points[2].full_date, "2024-03-09 10:20");  // its own offset, not converted
}

// Points lie at x 65, 365 and 665, so the first two meet halfway at 215. Positions outside the
// plot still pick the nearest end point, as 0 and 5000 show.
TEST(InventoryChartGeometry, HoverPicksTheNearestPointAndItsLines) {
    const auto points = fixture_points();
    const auto geometry = *value_chart_geometry(points, 681, 200);
    EXPECT_EQ(hovered_index(geometry, 0), 0u);
    EXPECT_EQ(hovered_index(geometry, 214), 0u);
    EXPECT_EQ(hovered_index(geometry, 215), 0u);  // equal distance: the first
    EXPECT_EQ(hovered_index(geometry, 216), 1u);
    EXPECT_EQ(hovered_index(geometry, 5000), 2u);
    EXPECT_EQ(hover_lines(points[1]),
              (std::vector<std::string>{"1,500.00 PED", "2024-03-05 10:20", "20 items"}));
    EXPECT_EQ(hover_lines(points[0]), (std::vector<std::string>{"1,000.00 PED", "2024-03-01 10:20",
                                                                "10 items", "Unknown: 100.00 PED"}));
    ChartPoint undated;
    undated.value = 3;
    undated.item_count = 1234;
    // A point without a date leaves that line out instead of showing an empty one.
    EXPECT_EQ(hover_lines(undated), (std::vector<std::string>{"3.00 PED", "1,234 items"}));
}

// The box is the text size plus 16 across and 12 down: 100 by 48 becomes 116 by 60.
TEST(InventoryChartGeometry, HoverBoxFlipsAtTheRightEdgeAndTheTop) {
    const auto geometry = *value_chart_geometry(fixture_points(), 681, 200);
    // Point 1 at (365, 120): right of and above it.
    EXPECT_EQ(hover_box(geometry, 1, 100, 48, 681), (ChartRect{375, 55, 116, 60}));
    // Point 2 at (665, 20): too far right and too high.
    EXPECT_EQ(hover_box(geometry, 2, 100, 48, 681), (ChartRect{539, 30, 116, 60}));
}

TEST(InventoryChartGeometry, OnePointHasNoChartAndEqualValuesLieAtTheBottom) {
    EXPECT_FALSE(value_chart_geometry(values({5}), 400, 200));
    EXPECT_FALSE(value_chart_geometry({}, 400, 200));
    // Equal values have no range to scale by, so the axis spans 1 instead, from 700 to 701, and
    // the points stay on the bottom line.
    const auto flat = value_chart_geometry(values({700, 700, 700}), 400, 200);
    ASSERT_TRUE(flat);
    for (const auto& position : flat->positions) EXPECT_EQ(position[1], 170);
    EXPECT_EQ(flat->grid_values.front(), 700);
    EXPECT_EQ(flat->grid_values.back(), 701);
    EXPECT_EQ(flat->date_indices, (std::array<std::size_t, 3>{0, 1, 2}));
    const auto four = value_chart_geometry(values({1, 2, 3, 4}), 400, 200);
    // With four points the middle date is the third, index 4 / 2 = 2.
    EXPECT_EQ(four->date_indices, (std::array<std::size_t, 3>{0, 2, 3}));
}

// The unit is chosen before rounding: 999.6 is below a thousand and so reads "1000", not "1.0k".
TEST(InventoryChartGeometry, AxisLabelsAndDates) {
    const std::vector<std::pair<double, std::string>> labels = {
        {999, "999"},    {1500, "1.5k"},      {2'500'000, "2.5M"}, {0, "0"},
        {999.6, "1000"}, {1'000'000, "1.0M"}, {-5, "-5"}};
    for (const auto& [value, text] : labels) EXPECT_EQ(format_chart_value(value), text) << value;
    EXPECT_EQ(import_time_text("2024-03-05T10:20:00Z"), "2024-03-05 10:20");
    // The clock time is kept as written and the offset ignored; converted to UTC it would already
    // be the next year.
    EXPECT_EQ(import_time_text("2024-12-31T23:59:59-05:00"), "2024-12-31 23:59");
    EXPECT_EQ(axis_date_text("2024-03-05T10:20:00Z"), "Mar 05");
    EXPECT_EQ(axis_date_text("2024-12-01"), "Dec 01");
    EXPECT_FALSE(import_time_text("yesterday"));
    EXPECT_FALSE(axis_date_text("2024-13-01T00:00:00Z"));
}

}  // namespace
}  // namespace vardant::ui
