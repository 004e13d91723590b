#pragma once
// Where things lie inside the Skills panel. Regions are stored as offsets from
// the matched title's top-left corner at the title template's native size;
// fractions of the panel size serve when no title was matched.
#include "client/core/json.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace vardant::ocr {

inline constexpr int NATIVE_TEMPLATE_W = 68;
inline constexpr int NATIVE_TEMPLATE_H = 20;

// The regions the user can adjust, in the order the dialog and the setting use.
inline constexpr std::array<std::string_view, 5> ROI_NAMES = {"table", "total", "indicator", "rank_bar",
                                                              "points_bar"};

// (x, y, width, height); for regions also in native title pixels.
struct RoiPixels {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const RoiPixels&, const RoiPixels&) = default;
};
using RoiOverrides = std::map<std::string, RoiPixels, std::less<>>;

struct DefaultRoi {
    std::string_view name;
    RoiPixels pixels;
};
inline constexpr std::array<DefaultRoi, 5> DEFAULT_ROI_PIXELS = {{
    {"table", {-218, 71, 698, 316}},
    {"total", {54, 376, 426, 94}},
    {"indicator", {-417, 37, 15, 19}},
    {"rank_bar", {54, 0, 182, 0}},
    {"points_bar", {236, 0, 245, 0}},
}};

// Scan-region overrides from the setting or a "roi_config_changed" payload:
// lists of exactly four numbers become integers (truncated toward zero),
// other entries are dropped, a list of four holding a non-number throws
// std::invalid_argument.
RoiOverrides roi_overrides_from_json(const Json& value);

// Column x ranges as multiples of the matched title width from its left edge.
struct TemplateColumn {
    std::string_view name;
    double start;
    double end;
};
inline constexpr std::array<TemplateColumn, 3> TEMPLATE_COLUMNS = {{
    {"name", -3.2, 0.8},
    {"rank", 0.8, 3.467},
    {"points", 3.467, 7.067},
}};

inline constexpr double TEMPLATE_ROW_HEIGHT = 1.25;

// Fractions of the panel width or height.
struct WindowLayout {
    double sidebar_width_ratio = 0.22;
    double header_height_ratio = 0.08;
    double table_top_ratio = 0.151;
    double table_bottom_ratio = 0.72;
    double total_row_ratio = 0.7;
    double pagination_ratio = 0.87;
    double col_name_start = 0.22;
    double col_name_end = 0.52;
    double col_rank_start = 0.52;
    double col_rank_end = 0.72;
    double col_points_start = 0.72;
    double col_points_end = 0.99;
    double row_height_ratio = 0.045;
    double row_text_ratio = 0.7;
    double sidebar_indicator_width = 0.01;
    double sidebar_first_item_y = 0.09;
    double sidebar_item_height = 0.035;
};
inline constexpr WindowLayout WINDOW_LAYOUT{};

// Column headers below this offset (times the panel height) start the table.
inline constexpr double TABLE_TOP_HEADER_GAP = 0.013;
inline constexpr int MIN_ROW_HEIGHT = 20;

inline constexpr bool SAVE_DEBUG_IMAGES = true;
inline constexpr std::string_view DEBUG_DIR = "debug_output";

// A column's panel-local x range [start, end).
struct ColumnRange {
    int start = 0;
    int end = 0;
    friend bool operator==(const ColumnRange&, const ColumnRange&) = default;
};
// Keyed "name", "rank", "points".
using ColumnRanges = std::map<std::string, ColumnRange, std::less<>>;

// Nearest integer, halves to the even neighbour (10.5 -> 10, 11.5 -> 12).
int round_half_even(double value);
// Toward zero.
int trunc_int(double value);

}  // namespace vardant::ocr
