#pragma once
// The screen reader's scan loop: waits until the game's Skills window is
// open, follows it while the user pages through it in the game, reads each
// newly shown page and publishes what it reads. The user navigates; the
// scanner never clicks or types.
//
// Threads: construction on the caller's thread, runs on "ocr-scan" only, pack
// loading on "font-init". "ocr_cancel" and "roi_config_changed" arrive on the
// publisher's thread, stop() on the shut-down thread. The orchestrator's lock
// guards the cached layout and the current panel bounds; it is taken before
// the detector's lock, never the other way round, and nothing is published,
// captured or stored while either is held.
#include "client/core/json.h"
#include "client/core/worker.h"
#include "client/ocr/models.h"
#include "client/ocr/panel_regions.h"
#include "client/ocr/reference_fetch.h"
#include "client/ocr/skill_matcher.h"

#include <opencv2/core/mat.hpp>

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vardant {
class AppConfig;
class AppServices;
class Clock;
class Database;
class EventBus;
}  // namespace vardant

namespace vardant::ocr {

class FontMatcher;
class GameFrames;
class ImagePreprocessor;
class ProgressBarReader;
class RankVerifier;
class ScreenCapturer;
class SkillMatcher;
class SkillsNavigator;
class SkillsWindowDetector;
struct RankCheck;

// Seconds.
inline constexpr double DETECT_POLL_INTERVAL = 1.0;
inline constexpr double DETECT_TIMEOUT = 120.0;
inline constexpr double MONITOR_INTERVAL = 0.1;
inline constexpr int STABILITY_TICKS = 3;
inline constexpr double STABILITY_POLL_INTERVAL = 0.1;
inline constexpr int VERIFY_FAIL_THRESHOLD = 2;
inline constexpr double REDETECT_POLL_INTERVAL = 0.3;
inline constexpr double REDETECT_TIMEOUT = 10.0;
inline constexpr int STALE_FRAME_THRESHOLD = 15;

inline constexpr int MIN_BRIGHT_PIXELS = 50;
inline constexpr int NAME_COL_RIGHT_TRIM = 30;
inline constexpr int POINTS_COL_RIGHT_TRIM = 30;
inline constexpr double MAX_MISS_FRACTION = 0.5;

struct ScanTimings {
    using Seconds = std::chrono::duration<double>;
    Seconds detect_poll_interval{DETECT_POLL_INTERVAL};
    Seconds detect_timeout{DETECT_TIMEOUT};
    Seconds monitor_interval{MONITOR_INTERVAL};
    Seconds stability_poll_interval{STABILITY_POLL_INTERVAL};
    Seconds redetect_poll_interval{REDETECT_POLL_INTERVAL};
    Seconds redetect_timeout{REDETECT_TIMEOUT};
};

// Everything the scanner takes from outside, with production defaults.
struct ScanEnvironment {
    // Window lookup and capture; null (production): the orchestrator builds
    // the screen capturer first of its parts.
    std::shared_ptr<GameFrames> frames;
    ScanTimings timings;
    // "assets/", the reference caches under "data/" and "debug_output".
    std::filesystem::path package_dir;
    // "./data/captured_templates" resolves against it.
    std::filesystem::path working_dir;
    // Local time of readings and the monotonic time of the waits.
    const Clock* clock = nullptr;
    ReferenceFetcher fetcher;
    std::optional<std::string> reference_base;

    // The screen, the package folder of AppPaths, the current folder, the
    // system clocks and the given fetch.
    static ScanEnvironment production(ReferenceFetcher fetcher);
};

// One panel position; "l" values are local to the panel's top-left corner.
struct ScanLayout {
    cv::Rect window_bounds;
    int panel_ix = 0;
    int panel_iy = 0;
    int ww = 0;
    int wh = 0;
    ColumnRanges col_ranges;
    int table_lx = 0, table_ly = 0, table_lw = 0, table_lh = 0;
    int table_sx = 0, table_sy = 0;
    int pag_lx = 0, pag_ly = 0, pag_lw = 0, pag_lh = 0;
    int total_lx = 0, total_ly = 0, total_lw = 0, total_lh = 0;
    int indicator_lx = 0, indicator_ly = 0, indicator_lw = 0, indicator_lh = 0;
    int row_height = 0;

    // The table crop and the pagination line in the game capture.
    cv::Rect table_rect() const { return {panel_ix + table_lx, panel_iy + table_ly, table_lw, table_lh}; }
    cv::Rect pagination_rect() const { return {panel_ix + pag_lx, panel_iy + pag_ly, pag_lw, pag_lh}; }
};

// Scan-region overrides from the setting or a "roi_config_changed" payload:
// lists of exactly four numbers become integers (truncated toward zero),
// other entries are dropped, a list of four holding a non-number throws
// std::invalid_argument.
RoiOverrides roi_overrides_from_json(const Json& value);

class ScanOrchestrator final : public ScanRunner {
public:
    // Builds every part, starts "font-init" and subscribes to "ocr_cancel"
    // and "roi_config_changed". Throws when a part cannot be built.
    ScanOrchestrator(AppConfig& config, EventBus& event_bus, Database& db, ScanEnvironment environment);
    ~ScanOrchestrator() override;
    ScanOrchestrator(const ScanOrchestrator&) = delete;
    ScanOrchestrator& operator=(const ScanOrchestrator&) = delete;

    // ScanRunner.
    void stop() override;
    std::string class_name() const override { return "ScanOrchestrator"; }
    void clear_stop_request() override;
    std::optional<ScanTotals> run_continuous() override;
    bool wait_for_stop_request(std::chrono::milliseconds timeout) override;
    bool is_shut_down() const override { return shutdown_.load(); }

    // One continuous run; the result it also publishes with "ocr_complete".
    SkillScanResult run_scan();

    // Handlers.
    void _on_ocr_cancel(const std::any& payload);
    void _on_roi_config_changed(const std::any& payload);

    // Page and row reading, open to tests.
    std::optional<std::vector<SkillReading>> _scan_table_image(const cv::Mat& table_crop,
                                                               const ColumnRanges& col_ranges,
                                                               const cv::Rect& window_bounds,
                                                               int table_screen_y);
    std::optional<SkillReading> _parse_skill_row(const cv::Mat& row_strip, const ColumnRanges& col_ranges,
                                                 const cv::Rect& window_bounds, int row_screen_y,
                                                 int row_height, int row_index);
    std::optional<std::string> _read_pagination(const cv::Mat& pagination_crop);
    std::optional<std::int64_t> _read_total_value(const cv::Mat& game_image, const ScanLayout& layout);
    std::optional<bool> _verify_total(const cv::Mat& game_image, const ScanLayout& layout, double points_sum);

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
    void _save_row_debug(int row_index, const cv::Mat& row_strip, const RowDebugCells& cells,
                         const RowDebugResults& results);

    // Layout and regions, open to tests.
    ScanLayout _compute_layout(const cv::Rect& bounds);
    Json _debug_regions(const ScanLayout& layout) const;

    SkillsWindowDetector& detector() { return *detector_; }
    FontMatcher& font_matcher() { return *font_matcher_; }
    const std::vector<SkillRecord>& all_skills() const { return all_skills_; }
    const std::set<std::string, std::less<>>& found_names() const { return found_names_; }

private:
    struct MonitorOutcome {
        bool closed = false;
        int page_scans = 0;
    };
    std::optional<cv::Rect> wait_for_window();
    enum class Stability { stable, stopped, timed_out };
    // Three good checks in a row, within the re-detection time limit.
    Stability stabilize(const cv::Rect& bounds);
    // The panel lost while monitoring: found again (bounds and layout
    // replaced), or the outcome that ends the monitor loop.
    std::optional<MonitorOutcome> redetect(const cv::Mat& game_image, cv::Rect& bounds, ScanLayout& layout,
                                           int page_scans);
    void read_pagination_row(const cv::Mat& game_image, const ScanLayout& layout);
    void check_total(const cv::Mat& game_image, const ScanLayout& layout, const SkillScanResult& result);
    MonitorOutcome monitor_loop(SkillScanResult& result, cv::Rect bounds, ScanLayout layout, int page_scans);
    // Pauses on the stop request; true when it is set.
    bool pause(ScanTimings::Seconds seconds);
    bool stop_requested() const;
    double seconds_since(std::chrono::steady_clock::time_point start) const;
    void publish_debug_regions(const ScanLayout& layout);
    void apply_roi_overrides(const Json& value);
    void request_stop();
    void unsubscribe();
    // `origin`: the detector's game origin the bounds belong to.
    ScanLayout compute_layout(const cv::Rect& bounds, cv::Point origin);
    // Notes the monitored bounds with the game origin of this moment.
    void set_current_bounds(std::optional<cv::Rect> bounds);

    AppConfig& config_;
    EventBus& event_bus_;
    Database& db_;
    ScanEnvironment env_;

    std::shared_ptr<ScreenCapturer> capturer_;
    std::unique_ptr<ImagePreprocessor> preprocessor_;
    std::unique_ptr<SkillMatcher> skill_matcher_;
    std::unique_ptr<RankVerifier> rank_verifier_;
    std::unique_ptr<ProgressBarReader> bar_reader_;
    std::unique_ptr<SkillsWindowDetector> detector_;
    std::unique_ptr<SkillsNavigator> navigator_;
    std::shared_ptr<FontMatcher> font_matcher_;
    std::vector<SkillRecord> all_skills_;
    std::vector<std::string> skill_names_;

    // The scanning thread's own.
    std::set<std::string, std::less<>> found_names_;
    struct PendingCapture {
        std::string name;
        cv::Mat gray_cell;
    };
    std::vector<PendingCapture> pending_captures_;

    mutable std::mutex stop_mutex_;
    std::condition_variable stop_cv_;
    bool stop_requested_ = false;
    std::atomic<bool> shutdown_{false};

    mutable std::mutex mutex_;  // the orchestrator's lock
    std::optional<ScanLayout> cached_layout_;
    std::optional<cv::Rect> current_bounds_;
    cv::Point current_origin_{0, 0};

    bool subscribed_ = false;  // under stop_mutex_
};

// The factory of the program's wiring: the production environment over the
// program's HTTP client.
std::shared_ptr<ScanRunner> make_scan_orchestrator(AppServices& services);

}  // namespace vardant::ocr
