#pragma once
// The screen reader's scan loop: waits until the game's Skills window is
// open, follows it while the user pages through it in the game, reads each
// newly shown page (through its PageReader) and publishes what it reads. The user navigates; the
// scanner never clicks or types.
//
// Threads: construction on the caller's thread, runs on "ocr-scan" only, pack
// loading on "font-init". "ocr_cancel" and "roi_config_changed" arrive on the
// publisher's thread, stop() on the shut-down thread. The orchestrator's lock
// guards the cached layout and the current panel bounds; it is taken before
// the detector's lock, never the other way round, and nothing is published,
// captured or stored while either is held.
#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/core/worker.h"
#include "client/ocr/panel_regions.h"
#include "client/ocr/reference_fetch.h"
#include "client/ocr/scan_layout.h"
#include "client/ocr/scan_records.h"
#include "client/ocr/skill_matcher.h"

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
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
class PageReader;
class RankVerifier;
class ScreenCapturer;
class SkillMatcher;
class SkillsNavigator;
class SkillsWindowDetector;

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
    bool is_shut_down() const override { return stop_.is_final(); }

    // One continuous run; the result it also publishes with "ocr_complete".
    SkillScanResult run_scan();

    // Handlers.
    void on_ocr_cancel();
    void on_roi_config_changed(const Json& value);

    // Layout and regions, open to tests.
    ScanLayout compute_layout(const cv::Rect& bounds);
    Json debug_regions(const ScanLayout& layout) const;

    SkillsWindowDetector& detector() { return *detector_; }
    FontMatcher& font_matcher() { return *font_matcher_; }
    // The page and row reading, open to tests and tools.
    PageReader& page_reader() { return *page_reader_; }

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
    ScanEnvironment env_;

    std::shared_ptr<ScreenCapturer> capturer_;
    std::unique_ptr<SkillMatcher> skill_matcher_;
    std::unique_ptr<RankVerifier> rank_verifier_;
    std::unique_ptr<SkillsWindowDetector> detector_;
    std::unique_ptr<SkillsNavigator> navigator_;
    std::shared_ptr<FontMatcher> font_matcher_;
    std::vector<SkillRecord> all_skills_;
    std::vector<std::string> skill_names_;
    // The scanning thread's own.
    std::unique_ptr<PageReader> page_reader_;

    // stop() makes it final; a cancel ends only the current run.
    StopRequest stop_;

    mutable std::mutex mutex_;  // the orchestrator's lock
    std::optional<ScanLayout> cached_layout_;
    std::optional<cv::Rect> current_bounds_;
    cv::Point current_origin_{0, 0};

    std::atomic<bool> subscribed_{false};
};

// The factory of the program's wiring: the production environment over the
// program's HTTP client.
std::shared_ptr<ScanRunner> make_scan_orchestrator(AppServices& services);

}  // namespace vardant::ocr
