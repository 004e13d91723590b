#pragma once
// Finds the game's Skills panel in captures of the game window by its "SKILLS"
// title, checks middling matches against the panel's brightness bands and
// teal bars, and answers the places inside the panel that the scan reads.
//
// The region overrides, the title match and the header matches are read and
// replaced under one lock, each as a whole value: the region operations also
// run on the thread that changes the scan regions. Everything else belongs to
// the scanning thread.
#include "client/ocr/game_frames.h"
#include "client/ocr/image_match.h"
#include "client/ocr/panel_regions.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardant::ocr {

class DebugImageWriter;

inline constexpr double TEMPLATE_MATCH_THRESHOLD = 0.7;
inline constexpr double TEMPLATE_HIGH_CONFIDENCE = 0.9;
inline constexpr double TEMPLATE_WIDTH_RATIO = 0.075;
inline constexpr double TEMPLATE_HEIGHT_RATIO = 0.036;
inline constexpr double TEMPLATE_OFFSET_X = 0.46;
inline constexpr double TEMPLATE_OFFSET_Y = 0.023;
inline constexpr int MIN_PANEL_WIDTH = 350;
inline constexpr int MAX_PANEL_WIDTH = 1200;
inline constexpr int MIN_PANEL_HEIGHT = 250;
inline constexpr int MAX_PANEL_HEIGHT = 900;
inline constexpr double COL_HEADER_THRESHOLD = 0.8;

inline constexpr std::string_view TITLE_TEMPLATE_FILE = "skills_label.PNG";
struct ColumnHeaderPath {
    std::string_view column;
    std::string_view file;
};
inline constexpr std::array<ColumnHeaderPath, 3> COL_HEADER_PATHS = {{
    {"name", "skill_name_label.PNG"},
    {"rank", "rank_label.PNG"},
    {"points", "points_label.PNG"},
}};

// Panel-local rectangles of the three column headers, keyed by column name.
using HeaderMatches = std::map<std::string, cv::Rect, std::less<>>;

struct DetectorFolders {
    std::filesystem::path assets;     // the template images
    std::filesystem::path debug_dir;  // where "detection.png" goes
};

class SkillsWindowDetector {
public:
    SkillsWindowDetector(std::shared_ptr<GameFrames> frames, DetectorFolders folders);

    // Panel bounds in screen coordinates, or the cached bounds after any failure.
    std::optional<cv::Rect> detect();
    // A new capture of the stored window, or an empty image. May throw platform::CaptureError.
    cv::Mat capture_game();
    bool is_game_foreground();
    bool quick_verify(const cv::Mat& game_image, int panel_ix, int panel_iy, int ww, int wh);
    std::optional<cv::Rect> quick_relocate(const cv::Mat& game_image);
    void invalidate_cache();
    bool is_all_categories_selected(const cv::Mat& game_image, int panel_ix, int panel_iy, int ww, int wh);

    cv::Point game_origin() const { return game_origin_; }

    // Regions.
    void set_roi_overrides(RoiOverrides overrides);
    RoiPixels get_roi_pixels(std::string_view name) const;
    std::optional<cv::Rect> resolve_roi(std::string_view name) const;
    std::optional<ColumnRange> resolve_bar_x(std::string_view name) const;
    std::optional<ColumnRanges> resolve_columns() const;
    std::optional<int> resolve_row_height() const;
    int get_row_height(int wh) const;
    int get_table_top(int wh) const;
    ColumnRanges get_column_ranges(const cv::Rect& window_bounds) const;
    cv::Rect get_total_region(const cv::Rect& window_bounds) const;
    cv::Rect get_title_region(const cv::Rect& window_bounds) const;
    cv::Rect get_table_region(const cv::Rect& window_bounds) const;
    cv::Rect get_sidebar_region(const cv::Rect& window_bounds) const;
    cv::Rect get_pagination_region(const cv::Rect& window_bounds) const;
    // "skills" and, with header matches, "name", "rank", "points".
    std::map<std::string, cv::Rect> get_template_positions(const cv::Rect& window_bounds) const;
    void save_debug_image(const cv::Mat& game_image, int offset_x, int offset_y,
                          const std::optional<cv::Rect>& panel_bounds) const;
    // With a writer, save_debug_image draws and leaves the file to it; without
    // one (the default) it writes the file before it returns.
    void set_debug_writer(std::shared_ptr<DebugImageWriter> writer);

    // Copies taken under the lock.
    std::optional<cv::Rect> title_match() const;
    std::optional<HeaderMatches> header_matches() const;
    // Replaces both matches at once, as a title search does; for tests and tools.
    void set_matches(std::optional<cv::Rect> title, std::optional<HeaderMatches> headers);

    // Steps of detection, open to tests.
    std::optional<cv::Rect> find_skills_panel(const cv::Mat& gray, const cv::Mat& color, int offset_x,
                                              int offset_y);
    std::optional<cv::Rect> find_by_template(const cv::Mat& gray, const cv::Mat& color, int offset_x,
                                             int offset_y);
    bool verify_header(const cv::Mat& gray, const cv::Mat& color, int x, int y, int w, int h) const;
    std::optional<HeaderMatches> match_column_headers(const cv::Mat& panel_gray) const;

private:
    struct Snapshot {
        RoiOverrides overrides;
        std::optional<cv::Rect> title;
        std::optional<HeaderMatches> headers;
    };
    Snapshot snapshot() const;
    std::optional<cv::Rect> derive_panel(cv::Point title_at, const cv::Size& capture,
                                         const char* log_prefix) const;

    std::shared_ptr<GameFrames> frames_;
    DetectorFolders folders_;
    std::shared_ptr<DebugImageWriter> debug_writer_;
    std::optional<cv::Rect> cached_bounds_;
    std::optional<std::int64_t> game_hwnd_;
    cv::Point game_origin_{0, 0};
    cv::Rect game_geometry_{0, 0, 0, 0};
    cv::Mat last_game_image_;
    cv::Mat title_template_;
    std::vector<std::pair<std::string, cv::Mat>> column_templates_;  // in COL_HEADER_PATHS order
    // The last title search of detect() and its capture; a capture equal to it
    // in every pixel reuses the answer (known_search_, for that one call).
    struct SearchedFrame {
        cv::Mat frame;
        TemplateMatch match;
    };
    std::optional<SearchedFrame> searched_;
    std::optional<TemplateMatch> known_search_;
    std::optional<TemplateMatch> last_search_;    // the answer of the search just made
    std::optional<SearchedFrame> verified_band_;  // quick_verify's last title band and match

    mutable std::mutex mutex_;
    RoiOverrides overrides_;
    std::optional<cv::Rect> title_match_;
    std::optional<HeaderMatches> header_matches_;
};

}  // namespace vardant::ocr
