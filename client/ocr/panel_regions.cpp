/*
 * Turns what was matched on the panel into pixel rectangles and column ranges. The title
 * rectangle, the header rectangles and the user's region overrides are the shared state, kept
 * behind one mutex; the methods copy what they need under the lock and compute on the copy. The
 * resolve_* methods depend on a matched title and answer nullopt without one, while the get_*
 * methods for the table fall back on fractions of the panel size. Matches are relative to the
 * panel's top-left corner, so a method that answers screen positions adds the origin of the bounds
 * it is given.
 */
#include "client/ocr/panel_regions.h"

#include "client/ocr/skills_window_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vardant::ocr {

int round_half_even(double value) {
    const double floor = std::floor(value);
    const double diff = value - floor;
    double result = floor;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
    return static_cast<int>(result);
}

int trunc_int(double value) { return static_cast<int>(std::trunc(value)); }

namespace {

// An override replaces the default as a whole, never field by field. This takes no lock itself:
// the caller holds the mutex or passes a snapshot's copy.
std::optional<RoiPixels> stored_pixels(const RoiOverrides& overrides, std::string_view name) {
    if (auto it = overrides.find(name); it != overrides.end()) return it->second;
    for (const auto& region : DEFAULT_ROI_PIXELS) {
        if (region.name == name) return region.pixels;
    }
    return std::nullopt;
}

// Neighbouring columns share a boundary constant, so their rounded edges meet without gap or
// overlap. A title at x 300, 68 wide, gives name 82 to 354, rank 354 to 536 and points 536 to 781.
std::optional<ColumnRanges> columns_from_title(const std::optional<cv::Rect>& title) {
    if (!title) return std::nullopt;
    ColumnRanges columns;
    for (const auto& column : TEMPLATE_COLUMNS) {
        columns[std::string(column.name)] = {round_half_even(title->x + column.start * title->width),
                                             round_half_even(title->x + column.end * title->width)};
    }
    return columns;
}

// The range is checked on the double before either cast. NaN passes both comparisons, hence the
// separate isfinite test. Fractions lose their decimals: -218.7 becomes -218.
int region_value(const Json& number, const std::string& name) {
    const double value = number.get<double>();
    const double truncated = std::trunc(value);
    // Beyond int no rectangle makes sense, and the conversion would be undefined.
    if (!std::isfinite(value) || truncated < std::numeric_limits<int>::min() ||
        truncated > std::numeric_limits<int>::max()) {
        throw std::invalid_argument("scan region '" + name + "' holds a value out of range");
    }
    if (number.is_number_integer()) return static_cast<int>(number.get<std::int64_t>());
    return static_cast<int>(truncated);
}

}  // namespace

// Copies all three under one lock, so a caller that needs several of them sees the state of a
// single moment.
SkillsWindowDetector::Snapshot SkillsWindowDetector::snapshot() const {
    std::lock_guard lock(mutex_);
    return {overrides_, title_match_, header_matches_};
}

std::optional<cv::Rect> SkillsWindowDetector::title_match() const {
    std::lock_guard lock(mutex_);
    return title_match_;
}

std::optional<HeaderMatches> SkillsWindowDetector::header_matches() const {
    std::lock_guard lock(mutex_);
    return header_matches_;
}

// Both are replaced together, so a snapshot never pairs a new title with old headers. Passing
// nullopt clears the earlier match.
void SkillsWindowDetector::set_matches(std::optional<cv::Rect> title, std::optional<HeaderMatches> headers) {
    std::lock_guard lock(mutex_);
    title_match_ = title;
    header_matches_ = std::move(headers);
}

// Replaces the whole set: a region absent from the new map goes back to its default.
void SkillsWindowDetector::set_roi_overrides(RoiOverrides overrides) {
    std::lock_guard lock(mutex_);
    overrides_ = std::move(overrides);
}

// A name that is neither overridden nor a default gives an all-zero region, not an error.
RoiPixels SkillsWindowDetector::get_roi_pixels(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return stored_pixels(overrides_, name).value_or(RoiPixels{});
}

// Scales the stored offsets by the matched title's size, separately in x and y. With a title at
// (500, 40) of 136 x 40 both scales are 2, and the default table becomes x 64, y 182, 1396 x 632.
// The result is not clipped to the panel.
std::optional<cv::Rect> SkillsWindowDetector::resolve_roi(std::string_view name) const {
    const Snapshot state = snapshot();
    if (!state.title) return std::nullopt;
    const auto pixels = stored_pixels(state.overrides, name);
    if (!pixels) return std::nullopt;
    // Without the cast the integer division would drop the fraction: a title 102 wide must scale
    // by 1.5, not 1.
    const double sx = static_cast<double>(state.title->width) / NATIVE_TEMPLATE_W;
    const double sy = static_cast<double>(state.title->height) / NATIVE_TEMPLATE_H;
    return cv::Rect(round_half_even(state.title->x + pixels->x * sx),
                    round_half_even(state.title->y + pixels->y * sy), round_half_even(pixels->width * sx),
                    round_half_even(pixels->height * sy));
}

// Only the horizontal extent is used, so the zero heights of the default bar regions do no harm.
std::optional<ColumnRange> SkillsWindowDetector::resolve_bar_x(std::string_view name) const {
    const auto region = resolve_roi(name);
    if (!region) return std::nullopt;
    return ColumnRange{region->x, region->x + region->width};
}

std::optional<ColumnRanges> SkillsWindowDetector::resolve_columns() const {
    return columns_from_title(title_match());
}

// A title 20 high gives rows of 25; one 14 high gives 17.5, rounded to 18 and then raised to the
// minimum of 20.
std::optional<int> SkillsWindowDetector::resolve_row_height() const {
    const auto title = title_match();
    if (!title) return std::nullopt;
    return std::max(MIN_ROW_HEIGHT, round_half_even(TEMPLATE_ROW_HEIGHT * title->height));
}

int SkillsWindowDetector::get_row_height(int wh) const {
    return std::max(MIN_ROW_HEIGHT, round_half_even(wh * WINDOW_LAYOUT.row_height_ratio));
}

// The table starts below the lowest header edge, so headers matched at slightly different heights
// are all cleared. At panel height 800 the gap is 10 pixels: a lowest edge at 110 gives 120. An
// empty header set counts as none.
int SkillsWindowDetector::get_table_top(int wh) const {
    const auto headers = header_matches();
    if (headers && !headers->empty()) {
        int bottom = 0;
        for (const auto& [column, rect] : *headers) bottom = std::max(bottom, rect.y + rect.height);
        return bottom + round_half_even(wh * TABLE_TOP_HEADER_GAP);
    }
    return trunc_int(wh * WINDOW_LAYOUT.table_top_ratio);
}

// Headers win over the title, and the title over the panel fractions. A header set, when present,
// must hold all three names, since at() throws for a missing one.
ColumnRanges SkillsWindowDetector::get_column_ranges(const cv::Rect& window_bounds) const {
    const Snapshot state = snapshot();
    if (state.headers) {
        const HeaderMatches& h = *state.headers;
        const int name = h.at("name").x - 2;
        const int rank = h.at("rank").x - 2;
        const int points = h.at("points").x - 2;
        // Each column ends where the next begins. Headers at x 200, 420 and 600 in a panel 900
        // wide give name 198 to 418, rank 418 to 598 and points 598 to 895.
        return {
            {"name", {name, rank}}, {"rank", {rank, points}}, {"points", {points, window_bounds.width - 5}}};
    }
    if (auto columns = columns_from_title(state.title)) return *columns;
    const int ww = window_bounds.width;
    const auto& l = WINDOW_LAYOUT;
    return {{"name", {trunc_int(ww * l.col_name_start), trunc_int(ww * l.col_name_end)}},
            {"rank", {trunc_int(ww * l.col_rank_start), trunc_int(ww * l.col_rank_end)}},
            {"points", {trunc_int(ww * l.col_points_start), trunc_int(ww * l.col_points_end)}}};
}

// Relative to the panel, without the origin of `b`. A panel of 805 x 605 gives x 418, y 423, 378 x
// 102.
cv::Rect SkillsWindowDetector::get_total_region(const cv::Rect& b) const {
    const auto& l = WINDOW_LAYOUT;
    return {trunc_int(b.width * l.col_rank_start), trunc_int(b.height * l.total_row_ratio),
            trunc_int(b.width * (l.col_points_end - l.col_rank_start)),
            trunc_int(b.height * (l.pagination_ratio - l.total_row_ratio))};
}

// Also relative to the panel: a full-width band for finding the title.
cv::Rect SkillsWindowDetector::get_title_region(const cv::Rect& b) const {
    return {0, trunc_int(b.height * 0.02), b.width, trunc_int(b.height * 0.06)};
}

// In screen coordinates. The height is the fixed bottom edge minus the top, so a lower header line
// shortens the region instead of pushing it down: at panel height 605 without headers, 435 - 91 =
// 344.
cv::Rect SkillsWindowDetector::get_table_region(const cv::Rect& b) const {
    const ColumnRanges columns = get_column_ranges(b);
    const int top = get_table_top(b.height);
    const int name_start = columns.at("name").start;
    return {b.x + name_start, b.y + top, columns.at("points").end - name_start,
            trunc_int(b.height * WINDOW_LAYOUT.table_bottom_ratio) - top};
}

cv::Rect SkillsWindowDetector::get_sidebar_region(const cv::Rect& b) const {
    const auto& l = WINDOW_LAYOUT;
    return {b.x, b.y + trunc_int(b.height * l.header_height_ratio),
            trunc_int(b.width * l.sidebar_width_ratio),
            trunc_int(b.height * (l.table_bottom_ratio - l.header_height_ratio))};
}

// In screen coordinates, from the pagination line down to the panel's bottom edge.
cv::Rect SkillsWindowDetector::get_pagination_region(const cv::Rect& b) const {
    const auto& l = WINDOW_LAYOUT;
    return {b.x + trunc_int(b.width * l.col_name_start), b.y + trunc_int(b.height * l.pagination_ratio),
            trunc_int(b.width * (l.col_points_end - l.col_name_start)),
            trunc_int(b.height * (1.0 - l.pagination_ratio))};
}

// Holds only what was matched: the title under "skills", each header under its column name.
std::map<std::string, cv::Rect> SkillsWindowDetector::get_template_positions(const cv::Rect& b) const {
    const Snapshot state = snapshot();
    std::map<std::string, cv::Rect> positions;
    const auto to_screen = [&](const cv::Rect& r) {
        return cv::Rect(b.x + r.x, b.y + r.y, r.width, r.height);
    };
    if (state.title) positions["skills"] = to_screen(*state.title);
    if (state.headers) {
        for (const auto& [column, rect] : *state.headers) positions[column] = to_screen(rect);
    }
    return positions;
}

// One bad number throws away the whole set, so a caller never gets half of it. Names are not
// compared with ROI_NAMES; unknown ones are kept.
RoiOverrides roi_overrides_from_json(const Json& value) {
    if (!value.is_object()) throw std::invalid_argument("scan regions must be a JSON object");
    RoiOverrides overrides;
    for (const auto& [name, entry] : value.items()) {
        if (!entry.is_array() || entry.size() != 4) continue;
        for (const auto& number : entry) {
            // Tested before region_value, which converts without looking at the type.
            if (!number.is_number()) {
                throw std::invalid_argument("scan region '" + name + "' must hold four numbers");
            }
        }
        overrides[name] = RoiPixels{region_value(entry[0], name), region_value(entry[1], name),
                                    region_value(entry[2], name), region_value(entry[3], name)};
    }
    return overrides;
}

}  // namespace vardant::ocr
