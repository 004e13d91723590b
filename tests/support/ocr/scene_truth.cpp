#include "tests/support/ocr/scene_file.h"

#include "client/core/numbers.h"

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vardant::test {
namespace {

namespace fs = std::filesystem;

std::string lower_trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return "";
    const auto end = text.find_last_not_of(" \t\r\n");
    std::string out = text.substr(begin, end - begin + 1);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Json rect_json(const cv::Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }

// Painted pixels inside the name column, without and with its 30 trimmed columns.
int column_bright(const SceneRow& row, int end) {
    int count = 0;
    for (int p = 0; p < row.bright_pixels; ++p) count += row.bright_x + p % 10 < end;
    return count;
}
int trimmed_bright(const SceneRow& row) { return column_bright(row, 440); }
int untrimmed_bright(const SceneRow& row) { return column_bright(row, 470); }

// Half or more of the rows with text that yield no reading discard the page.
bool page_discarded(const std::vector<SceneRow>& rows) {
    int text_rows = 0;
    int misses = 0;
    for (const auto& row : rows) {
        if (!row.name.empty()) {
            ++text_rows;
        } else if (untrimmed_bright(row) >= 50) {
            ++text_rows;
            misses += trimmed_bright(row) < 50;
        }
    }
    return text_rows > 0 && misses * 2 >= text_rows;
}

std::string readable_digits(const SceneRow& row) {
    return row.points.size() > kMaxPointsDigits ? "" : row.points;
}

double row_current_points(const SceneRow& row) {
    const std::string digits = readable_digits(row);
    const double whole = digits.empty() ? 0.0 : std::stod(digits);
    return whole +
           bar_percent(row.points_bar_columns, row.points_bar_partial_rows, kPointsBarX1 - kPointsBarX0) /
               100.0;
}

Json row_truth(const SceneRow& row, int index, int capture_y, const std::vector<RankStep>& ranks,
               const RenderOptions& text) {
    if (row.name.empty()) {
        // Painted pixels only: never read when the trimmed name area holds
        // too few of them; otherwise the name matcher decides.
        const bool bright_enough = trimmed_bright(row) >= 50;
        return Json{{"index", index},
                    {"name", nullptr},
                    {"brightness_passes", bright_enough},
                    {"reading", bright_enough ? Json() : Json(false)},
                    {"y", capture_y}};
    }
    const double rank_bar =
        bar_percent(row.rank_bar_columns, row.rank_bar_partial_rows, kRankBarX1 - kRankBarX0);
    const double progress =
        bar_percent(row.points_bar_columns, row.points_bar_partial_rows, kPointsBarX1 - kPointsBarX0);
    const double current = row_current_points(row);
    // The estimate: the rank's threshold plus the rank bar's share of the
    // step to the next rank; from 10000 on the threshold alone.
    double estimate = 0.0;
    long long threshold = 0;
    bool mismatch = false;
    for (std::size_t i = 0; i < ranks.size(); ++i) {
        if (lower_trimmed(ranks[i].name) != lower_trimmed(row.rank) || row.rank.empty()) continue;
        threshold = ranks[i].threshold;
        const long long next = i + 1 < ranks.size() ? ranks[i + 1].threshold : threshold;
        if (threshold >= 10000) {
            estimate = static_cast<double>(threshold);
        } else {
            estimate = next > threshold ? static_cast<double>(threshold) +
                                              static_cast<double>(next - threshold) * rank_bar / 100.0
                                        : static_cast<double>(threshold);
            mismatch = std::abs(estimate - current) > 7.0;
        }
        break;
    }
    return Json{{"index", index},
                {"name", row.name},
                {"rank", row.rank.empty() ? "Unknown" : row.rank},
                {"points", readable_digits(row)},
                {"rank_bar_percent", rank_bar},
                {"progress_percent", progress},
                {"current_points", round_to(current, 4)},
                {"estimated_points", estimate},
                {"rank_threshold", threshold},
                {"is_mismatch", mismatch},
                {"y", capture_y},
                // The name falls apart into two runs of text: which name is
                // read then is left to the best candidate, not known here.
                {"name_split", widest_text_gap(row.name, text) > 8}};
}

// The regions the scan loop publishes for this panel, from the scene's
// geometry: title-relative regions, header-based columns.
Json expected_debug_regions(const PanelPlace& place) {
    const cv::Rect& b = place.bounds;
    const cv::Point shift = place.title - kTitleRect.tl();  // nominal panel-local to actual
    const auto at = [&](int x, int y, int w, int h) {
        return cv::Rect(b.x + x + shift.x, b.y + y + shift.y, w, h);
    };
    const int name0 = kHeaderRects[0].x - 2 + shift.x, rank0 = kHeaderRects[1].x - 2 + shift.x,
              points0 = kHeaderRects[2].x - 2 + shift.x, points1 = b.width - 5;
    int header_bottom = 0;
    for (const auto& h : kHeaderRects) header_bottom = std::max(header_bottom, h.y + h.height + shift.y);
    const int table_top = header_bottom + static_cast<int>(std::nearbyint(b.height * 0.013));
    // The table's bottom is the title-relative region's (71 + 316 below the title).
    const int table_bottom = place.title.y + 71 + 316;
    const int table_h = table_bottom - table_top;
    const auto column = [&](int x0, int x1) {
        return rect_json({b.x + x0, b.y + table_top, x1 - x0, table_h});
    };
    const auto span = [&](int x0, int x1) { return Json::array({b.x + x0, b.x + x1}); };
    Json templates{{"skills", rect_json({b.x + place.title.x, b.y + place.title.y, kTitleRect.width,
                                         kTitleRect.height})}};
    const char* names[] = {"name", "rank", "points"};
    for (int i = 0; i < 3; ++i)
        templates[names[i]] = rect_json(
            at(kHeaderRects[i].x, kHeaderRects[i].y, kHeaderRects[i].width, kHeaderRects[i].height));
    return Json{
        {"window", rect_json(b)},
        {"table", rect_json({b.x + name0, b.y + table_top, points1 - name0, table_h})},
        {"total", rect_json(at(416 + 54, 12 + 376, 426, 94))},
        {"indicator", rect_json(at(416 - 417, 12 + 37, 15, 19))},
        {"columns",
         {{"name", column(name0, rank0)},
          {"rank", column(rank0, points0)},
          {"points", column(points0, points1)}}},
        {"templates", templates},
        {"col_screen",
         {{"name", span(name0, rank0)}, {"rank", span(rank0, points0)}, {"points", span(points0, points1)}}},
        {"bars",
         {{"rank_bar", span(kRankBarX0 + shift.x, kRankBarX1 + shift.x)},
          {"points_bar", span(kPointsBarX0 + shift.x, kPointsBarX1 + shift.x)}}},
        {"row_height", 25},
        {"text_split", 0.7},
        {"font_size", 13}};
}

}  // namespace

std::optional<PanelPlace> panel_place(const PanelScene& scene) {
    if (!scene.panel || scene.black) return std::nullopt;
    const cv::Point title = *scene.panel + kTitleRect.tl();
    const int left = std::max(0, scene.panel->x);
    const int top = std::max(0, scene.panel->y);
    const cv::Rect bounds(left, top, std::min(kPanelSize.width, scene.capture.width - left),
                          std::min(kPanelSize.height, scene.capture.height - top));
    return PanelPlace{bounds, title - bounds.tl()};
}

// The widest distance between neighbouring text columns (two pixels above
// 110) of a name as the row shows it: a name reads as one run of text only
// while its words lie at most 8 columns apart.
int widest_text_gap(const std::string& text, const RenderOptions& options) {
    cv::Mat gray;
    cv::cvtColor(render_row_text(text, options), gray, cv::COLOR_BGR2GRAY);
    const cv::Mat bright = gray > 110;
    int widest = 0;
    int last = -1;
    for (int x = 0; x < bright.cols; ++x) {
        if (cv::countNonZero(bright.col(x)) < 2) continue;
        if (last >= 0) widest = std::max(widest, x - last);
        last = x;
    }
    return widest;
}

std::string page_total(const std::vector<SceneRow>& rows) {
    double sum = 0.0;
    for (const auto& row : rows)
        if (!row.name.empty()) sum += row_current_points(row);
    return std::to_string(static_cast<long long>(std::nearbyint(sum)));  // halves to even
}

std::vector<RankStep> read_rank_steps(const fs::path& file) {
    std::vector<RankStep> out;
    for (const Json& item : read_json_file(file)) {
        out.push_back({item.at("name").get<std::string>(), item.at("threshold").get<long long>()});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.threshold < b.threshold; });
    return out;
}

double bar_percent(int columns, int partial_rows, int width) {
    const double share = static_cast<double>(partial_rows) / kBarRows;
    double filled = columns;
    if (columns > 0 && columns < width) filled += share < 0.3 ? share / 0.3 : 1.0;
    // A lone partial column before any filled one is passed over, unless it counts as filled.
    if (columns == 0 && share >= 0.3) filled = 1.0;
    return round_to(100.0 * filled / width, 2);
}

Json scene_truth(const SceneDescription& description, const std::vector<RankStep>& ranks) {
    const PanelScene& scene = description.scene;
    const auto place = panel_place(scene);
    Json truth{{"scene", description.name},
               {"capture", Json::array({scene.capture.width, scene.capture.height})},
               {"panel", place ? rect_json(place->bounds) : Json()},
               {"title", place ? rect_json(cv::Rect(place->title, kTitleRect.size())) : Json()},
               {"all_categories", scene.all_categories && scene.indicator_orange_share > 0.15},
               {"pagination", scene.pagination},
               {"total", scene.total.empty() ? Json() : Json(std::stoll(scene.total))}};
    Json rows = Json::array();
    // Rows are known only on a wholly visible panel: a clipped one keeps its
    // full size in the capture, so its cells take in the game around it.
    const bool whole = place && place->bounds.size() == kPanelSize && place->title == kTitleRect.tl();
    if (whole) {
        for (std::size_t i = 0; i < scene.rows.size(); ++i) {
            const int index = static_cast<int>(i);
            const int y = place->bounds.y + place->title.y - kTitleRect.y + kFirstRowTop + kRowHeight * index;
            rows.push_back(row_truth(scene.rows[i], index, y, ranks, scene.text));
        }
    }
    truth["rows"] = place && !whole ? Json() : rows;
    truth["discarded"] = whole && page_discarded(scene.rows);
    truth["debug_regions"] = place ? expected_debug_regions(*place) : Json();
    return truth;
}

}  // namespace vardant::test
