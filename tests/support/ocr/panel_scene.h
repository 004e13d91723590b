#pragma once
// Paints a synthetic game capture holding a Skills panel laid out like the
// game's (906 x 555 panel, 68 x 20 title at panel (416, 12)), and cuts the
// detector's template images from that very paint. Our own fixtures only.
#include "tests/support/ocr/glyph_renderer.h"

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardant::test {

// The panel's geometry, panel-local.
inline const cv::Size kPanelSize(906, 555);
inline const cv::Rect kTitleRect(416, 12, 68, 20);
inline const cv::Rect kHeaderRects[] = {{200, 62, 70, 14}, {472, 62, 40, 14}, {654, 62, 50, 14}};
inline constexpr int kFirstRowTop = 83;
inline constexpr int kRowHeight = 25;
inline constexpr int kTextRows = 17;
inline constexpr int kBarTop = 19;  // within a row
inline constexpr int kBarRows = 5;
inline constexpr int kRankBarX0 = 470, kRankBarX1 = 652;
inline constexpr int kPointsBarX0 = 652, kPointsBarX1 = 897;

struct SceneRow {
    std::string name;
    std::string rank;
    std::string points;  // digits as shown
    int rank_bar_columns = 0;
    int points_bar_columns = 0;
    bool orange_points = false;
    // Rows (of the bar's 5) painted teal in the column after the full ones.
    int rank_bar_partial_rows = 0;
    int points_bar_partial_rows = 0;
    double points_letter_spacing = 0.0;  // added to the scene's text spacing
    // Pixels of grey 200 painted ten to a line from (bright_x, top + 4):
    // text that no template reads, e.g. without a name.
    int bright_pixels = 0;
    int bright_x = 440;
};

struct PanelScene {
    cv::Size capture{1280, 800};
    std::optional<cv::Point> panel = cv::Point(200, 100);  // none: the game without a panel
    bool all_categories = true;
    double indicator_orange_share = 1.0;  // of the 13 x 19 indicator, when selected
    bool teal_bars = true;
    bool bright_title_band = false;  // brightens the title band below the title
    double title_noise = 0.0;        // sigma of noise added to the title box
    unsigned noise_seed = 7;
    bool black = false;
    std::vector<SceneRow> rows;
    std::string pagination = "1/3";  // the "/" is drawn dim
    std::string total;               // the "Total:" value; none when empty
    RenderOptions text;              // of the row, total and pagination texts
};

// The capture, 8-bit BGR.
cv::Mat render_scene(const PanelScene& scene);

// The four template PNGs of the detector, cut from a render of `scene` with
// its panel; `columns` limits the header templates written (name, rank, points).
void write_scene_templates(const PanelScene& scene, const std::filesystem::path& assets,
                           const std::vector<std::string>& columns = {"name", "rank", "points"});

// `text` as a row shows it, white on the panel's background, with a margin.
cv::Mat render_row_text(const std::string& text, const RenderOptions& options = {});

// Twelve rows of plain skills for page scenes.
std::vector<SceneRow> sample_rows(int count = 12);

}  // namespace vardant::test
