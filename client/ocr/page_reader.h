#pragma once
// Reading one page of the Skills window: the table row by row, the page
// indicator and the "Total" line. A page is accepted only when enough of its
// text rows yield readings; otherwise the panel probably moved or was covered
// during the capture, and nothing of it is stored or learnt. An accepted
// page's readings are stored as snapshots and published as "skill_scanned";
// every matched row and the page indicator are published as "debug_row".
//
// Threads: the scanning thread's own (a test or a tool calls it on its own
// thread). It publishes and stores with no lock held, and takes the
// detector's lock only inside the detector's calls.
#include "client/ocr/image_preprocessor.h"
#include "client/ocr/panel_regions.h"
#include "client/ocr/progress_bar_reader.h"
#include "client/ocr/scan_layout.h"
#include "client/ocr/scan_records.h"

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardant {
class Clock;
class Database;
class EventBus;
}  // namespace vardant

namespace vardant::ocr {

class FontMatcher;
class RankVerifier;
class SkillsWindowDetector;

inline constexpr int MIN_BRIGHT_PIXELS = 50;
inline constexpr int NAME_COL_RIGHT_TRIM = 30;
inline constexpr int POINTS_COL_RIGHT_TRIM = 30;
inline constexpr double MAX_MISS_FRACTION = 0.5;

// What the page reading uses of the scanner; each part outlives the reader.
struct PageReaderParts {
    EventBus& event_bus;
    Database& db;
    // Local time of the readings.
    const Clock& clock;
    // Row debug images go to its "rows".
    std::filesystem::path debug_dir;
    SkillsWindowDetector& detector;
    FontMatcher& font_matcher;
    const RankVerifier& rank_verifier;
};

class PageReader {
public:
    explicit PageReader(PageReaderParts parts);

    // The steps of a page, open to tests and tools.
    std::optional<std::vector<SkillReading>> scan_table_image(const cv::Mat& table_crop,
                                                              const ColumnRanges& col_ranges,
                                                              const cv::Rect& window_bounds,
                                                              int table_screen_y);
    std::optional<SkillReading> parse_skill_row(const cv::Mat& row_strip, const ColumnRanges& col_ranges,
                                                const cv::Rect& window_bounds, int row_screen_y,
                                                int row_height, int row_index);
    std::optional<std::string> read_pagination(const cv::Mat& pagination_crop);
    std::optional<std::int64_t> read_total_value(const cv::Mat& game_image, const ScanLayout& layout);
    std::optional<bool> verify_total(const cv::Mat& game_image, const ScanLayout& layout, double points_sum);

    // What one row debug image shows.
    struct RowDebugCells {
        int name_end = 0;
        int rank_start = 0, rank_end = 0;
        int points_start = 0, points_end = 0;
        int text_height = 0;
        int bar_top = 0, bar_bottom = 0;
        int rank_bar_start = 0, rank_bar_end = 0;
        int points_bar_start = 0, points_bar_end = 0;
    };
    struct RowDebugResults {
        std::string name;
        double name_score = 0.0;
        std::string rank;  // "?" when none
        double rank_score = 0.0;
        std::string points;  // "?" when none
        double rank_bar = 0.0;
        double points_bar = 0.0;
    };
    void save_row_debug(int row_index, const cv::Mat& row_strip, const RowDebugCells& cells,
                        const RowDebugResults& results);

    // Publishes the page indicator of the capture as a "debug_row"; nothing
    // when it lies outside the capture.
    void read_pagination_row(const cv::Mat& game_image, const ScanLayout& layout);
    // Compares the points of `skills` with the panel's "Total" line and logs the outcome.
    void check_total(const cv::Mat& game_image, const ScanLayout& layout,
                     const std::vector<SkillReading>& skills);

    // The names of the accepted readings since the last forget_found_names().
    const std::set<std::string, std::less<>>& found_names() const { return found_names_; }
    void forget_found_names() { found_names_.clear(); }

private:
    PageReaderParts parts_;
    ImagePreprocessor preprocessor_;
    ProgressBarReader bar_reader_;

    std::set<std::string, std::less<>> found_names_;
    // Names of the page being read, learnt once the page is accepted.
    struct PendingCapture {
        std::string name;
        cv::Mat gray_cell;
    };
    std::vector<PendingCapture> pending_captures_;
};

}  // namespace vardant::ocr
