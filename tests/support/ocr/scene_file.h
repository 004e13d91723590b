#pragma once
// Scene descriptions on disk (tests/fixtures/ocr/scenes/NAME.json) and the
// folder a scene renders into: the capture, its truth, the detector's
// templates and packs, fresh reference caches and per-row cells.
//
// The truth is computed from the description with plain formulas, never by
// running the reader, and a scene that sits near a limit of the panel test
// by accident is refused: a fixture must say what it tests.
#include "client/core/json.h"
#include "tests/support/ocr/panel_scene.h"

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardant::test {

// More digits than a points cell may hold read as none.
inline constexpr std::size_t kMaxPointsDigits = 6;

struct SceneDescription {
    std::string name;
    PanelScene scene;
    // The reference caches copied into data/ and rendered into the packs.
    std::filesystem::path refdata_dir;
    // Self-checks the scene sits on (or beyond) on purpose: "title_band",
    // "header_band", "body_dark", "cyan", "title_score", "name_gap" (a name
    // whose words lie more than 8 columns apart), "max_digits" (points of
    // more than 6 digits). A robustness variant declares "name_gap".
    std::set<std::string> on_limit;
};

// A JSON file; throws std::runtime_error naming it when it cannot be read.
Json read_json_file(const std::filesystem::path& file);
// The "name" of every record of a reference cache, in order.
std::vector<std::string> read_reference_names(const std::filesystem::path& file);

// Throws std::runtime_error naming the key on a description of another shape.
// `refdata` defaults to "../refdata" beside the scene file.
SceneDescription parse_scene(const Json& description, const std::filesystem::path& scene_dir);
SceneDescription read_scene_file(const std::filesystem::path& file);

// Where the detector places a panel whose title lies at the scene's place:
// the unclipped panel moved inside the capture, cut at its right and bottom.
struct PanelPlace {
    cv::Rect bounds;  // capture coordinates
    cv::Point title;  // panel-local
};
std::optional<PanelPlace> panel_place(const PanelScene& scene);
// The widest distance between neighbouring text columns of a name as a row shows it.
int widest_text_gap(const std::string& text, const RenderOptions& options);
// The "Total:" value of a page: its rows' current points, rounded.
std::string page_total(const std::vector<SceneRow>& rows);

// Text rendering the packs never saw, applied to every text of the rows.
struct RobustnessVariant {
    std::string name;
    RenderOptions text;
};
const std::vector<RobustnessVariant>& robustness_variants();
// Throws std::runtime_error for an unknown name.
void apply_variant(SceneDescription& description, const std::string& variant);

struct RankStep {
    std::string name;
    long long threshold = 0;
};
// A rank list as the cache holds it, ascending by threshold (stable).
std::vector<RankStep> read_rank_steps(const std::filesystem::path& file);

// A bar of `width` columns, `columns` of them teal and `partial_rows` of 5
// teal in the next one: the percentage the bar shows, to two decimals.
double bar_percent(int columns, int partial_rows, int width);

// Rows, pagination, total, panel and title bounds, whether the page is
// discarded, and the expected "debug_regions" (capture coordinates: add the
// game window's origin for the screen). Rows are null for a panel not wholly
// in the capture; write_scene adds "detected".
Json scene_truth(const SceneDescription& description, const std::vector<RankStep>& ranks);

// Share of pixels per band of the panel test, measured on the capture.
struct BandRatios {
    double title_bright = 0;
    double header_bright = 0;
    double body_dark = 0;
    double cyan = 0;
};
std::optional<BandRatios> measure_bands(const cv::Mat& capture, const cv::Rect& panel);
// The best TM_CCOEFF_NORMED score of `templ` over the grey capture.
double best_template_score(const cv::Mat& capture, const cv::Mat& gray_template);

// Whether the panel of the scene is found: its size within the panel limits,
// its title's score at least 0.7, and below 0.9 every band of the panel test
// inside its range. Measured on the capture, as "detected" of the truth.
bool panel_detectable(const PanelScene& scene, const cv::Mat& capture, const cv::Mat& title_template);

// Everything that keeps the scene from being written; empty when it may be.
std::vector<std::string> scene_problems(const SceneDescription& description, const cv::Mat& capture,
                                        const cv::Mat& title_template);

// Renders the scene into `out`: game.png, truth.json, assets/ (templates and
// assets/stpk packs), data/, cells/. Throws std::runtime_error listing the
// self-check problems, before anything is written.
void write_scene(const SceneDescription& description, const std::filesystem::path& out);

}  // namespace vardant::test
