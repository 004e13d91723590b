#pragma once
// Paints a synthetic game capture holding a Skills panel laid out like the
// game's (906 x 555 panel, 68 x 20 title at panel (416, 12)), and cuts the
// detector's template images from that very paint. Our own fixtures only.
#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardant::test {

struct SceneRow {
    std::string name;
    std::string rank;
    std::string points;  // digits as shown
    int rank_bar_columns = 0;
    int points_bar_columns = 0;
    bool orange_points = false;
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
    std::string pagination = "1/3";
};

// The capture, 8-bit BGR.
cv::Mat render_scene(const PanelScene& scene);

// The four template PNGs of the detector, cut from a render of `scene` with
// its panel; `columns` limits the header templates written (name, rank, points).
void write_scene_templates(const PanelScene& scene, const std::filesystem::path& assets,
                           const std::vector<std::string>& columns = {"name", "rank", "points"});

// Twelve rows of plain skills for page scenes.
std::vector<SceneRow> sample_rows(int count = 12);

}  // namespace vardant::test
