// The continuous run: waiting for the Skills panel, stabilising, the monitor
// loop and re-detection of a lost panel.
#include "client/core/clock.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/ocr/crop.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/image_match.h"
#include "client/ocr/ocr_log.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/page_reader.h"
#include "client/ocr/skills_window_detector.h"

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace vardant::ocr {
namespace {

// Of the first 4096 bytes in row order; it only feeds the stale-frame line.
std::size_t crop_hash(const cv::Mat& crop) {
    // A crop is a view into the larger game image, so its rows are not adjacent in memory and are
    // copied one at a time. With 3-byte pixels and 500 columns a row has 1500 bytes: two whole
    // rows go in, then 1096 bytes of the third.
    std::string bytes;
    const std::size_t row_bytes = crop.cols * crop.elemSize();
    for (int y = 0; y < crop.rows && bytes.size() < 4096; ++y) {
        const auto* row = reinterpret_cast<const char*>(crop.ptr(y));
        bytes.append(row, std::min(row_bytes, 4096 - bytes.size()));
    }
    return std::hash<std::string>{}(bytes);
}

}  // namespace

// Reduces the full result to its two totals; run_scan() has already published the whole of it.
std::optional<ScanTotals> ScanOrchestrator::run_continuous() {
    const SkillScanResult result = run_scan();
    return ScanTotals{result.total_found, result.total_expected};
}

// Each pass of the loop covers one opening of the panel: wait, settle, compute the layout,
// monitor. Readings and the page count carry over between passes, so closing and reopening the
// panel continues the same run. Every way out of the loop reaches the same ending below, so a run
// that was stopped or timed out still publishes its result, even an empty one.
SkillScanResult ScanOrchestrator::run_scan() {
    const LocalDateTime scan_start = env_.clock->local_now();
    SkillScanResult result;
    result.scan_start = scan_start;
    // The reader outlives a run and adds names with each accepted page, hence the reset before the
    // first one.
    page_reader_->forget_found_names();
    int page_scans = 0;

    while (!stop_requested()) {
        const auto bounds = wait_for_window();
        // No bounds means a stop request or the detection limit; both end the run without another
        // try.
        if (!bounds) break;
        const Stability stability = stabilize(*bounds);
        if (stability == Stability::stopped) break;
        if (stability == Stability::timed_out) {
            // Cached bounds of a panel that is gone would otherwise be answered again.
            detector_->invalidate_cache();
            continue;
        }
        ocr_log().info("Skills window found at ({},{}) {}x{}", bounds->x, bounds->y, bounds->width,
                       bounds->height);
        const ScanLayout layout = compute_layout(*bounds);
        // Has to come before the monitor loop: the page reader gives no readings while the matcher
        // is uncalibrated.
        font_matcher_->calibrate();
        set_current_bounds(*bounds);
        publish_debug_regions(layout);
        const MonitorOutcome outcome = monitor_loop(result, *bounds, layout, page_scans);
        // Replaced, not added: the monitor loop counts on from the number it is given. Entering
        // with 4 and reading 3 more pages returns 7.
        page_scans = outcome.page_scans;
        if (!outcome.closed) break;
        // Nothing is monitored while waiting for the panel to reopen, so a
        // region change then draws no regions over a closed panel.
        set_current_bounds(std::nullopt);
        ocr_log().info("Skills window closed, waiting for it to reopen...");
        event_bus_.publish(ocr_overlays_hide_event);
    }

    // The whole struct is replaced, so the start time is passed in again and the collected
    // readings are moved across.
    result = build_scan_result(std::move(result.skills), skill_names_, scan_start, env_.clock->local_now());
    // The breaks above leave the loop with the bounds still set, so they are cleared here as well.
    set_current_bounds(std::nullopt);
    event_bus_.publish(ocr_complete_event, result);
    ocr_log().info("Monitoring stopped: {}/{} skills found", result.total_found, result.total_expected);
    ocr_log().info("Captured templates: {} skills, {} ranks, {} digits",
                   font_matcher_->captured_skill_count(), font_matcher_->captured_rank_count(),
                   font_matcher_->captured_digit_count());
    return result;
}

std::optional<cv::Rect> ScanOrchestrator::wait_for_window() {
    ocr_log().info("Waiting for skills window... Open it in-game to begin scanning.");
    const auto start = env_.clock->monotonic_now();
    const double limit = env_.timings.detect_timeout.count();
    int attempt = 0;
    while (!stop_requested()) {
        ++attempt;
        // Checked before each detection, against the monotonic clock. With the default 1 s poll
        // and 120 s limit that makes about 120 attempts at most, fewer when detection itself is
        // slow.
        if (seconds_since(start) >= limit) {
            ocr_log().warning("Timed out after {:.0f}s — skills window not found", limit);
            return std::nullopt;
        }
        // Detection runs only while the game is in the foreground. Time spent in the background
        // still counts towards the limit and still raises the attempt number.
        if (detector_->is_game_foreground()) {
            if (const auto bounds = detector_->detect()) {
                ocr_log().info("Skills window detected at ({}, {}, {}, {}) (attempt {}, {:.1f}s)", bounds->x,
                               bounds->y, bounds->width, bounds->height, attempt, seconds_since(start));
                return bounds;
            }
            if (attempt == 1 || attempt % 10 == 0) {
                ocr_log().debug("Skills window not found yet (attempt {}, {:.1f}s)", attempt,
                                seconds_since(start));
            }
        }
        if (pause(env_.timings.detect_poll_interval)) break;
    }
    return std::nullopt;
}

ScanOrchestrator::Stability ScanOrchestrator::stabilize(const cv::Rect& bounds) {
    // Without a limit a panel closed before it settled would hold the run forever.
    const auto start = env_.clock->monotonic_now();
    const double limit = env_.timings.redetect_timeout.count();
    int good = 0;
    while (good < STABILITY_TICKS) {
        // Pausing before each check spaces the captures out: by default three good ones need at
        // least 0.3 s. A failure starts the count again, so pass, pass, fail, pass, pass, pass
        // takes six checks.
        if (pause(env_.timings.stability_poll_interval)) return Stability::stopped;
        if (seconds_since(start) >= limit) {
            ocr_log().warning("Skills window not stable after {:.0f}s — waiting again", limit);
            return Stability::timed_out;
        }
        const cv::Mat image = detector_->capture_game();
        // A failed capture says nothing about the panel, but it breaks the row of good checks all
        // the same.
        if (image.empty()) {
            good = 0;
            continue;
        }
        const cv::Point origin = detector_->game_origin();
        // The bounds are in screen coordinates and the check wants positions inside the game
        // image. A panel at x 500 with the game origin at 300 is looked for at 200.
        const bool passed = detector_->quick_verify(image, bounds.x - origin.x, bounds.y - origin.y,
                                                    bounds.width, bounds.height);
        good = passed ? good + 1 : 0;
    }
    return Stability::stable;
}

// Each tick captures the game, checks that the panel is still in place, then compares the first
// row with the anchor; a full page read follows only when they differ. `bounds` and `layout` are
// this loop's own copies, which redetect() overwrites in place.
ScanOrchestrator::MonitorOutcome ScanOrchestrator::monitor_loop(SkillScanResult& result, cv::Rect bounds,
                                                                ScanLayout layout, int page_scans) {
    ocr_log().info("Monitoring skills window. Navigate in-game; scans happen automatically.");
    const auto interval = env_.timings.monitor_interval;
    // The first skill name of the last accepted page; empty: none.
    std::string anchor;
    int failures = 0;
    int identical = 0;
    std::optional<std::size_t> previous_hash;

    while (!stop_requested()) {
        const cv::Mat image = detector_->capture_game();
        if (image.empty()) {
            ocr_log().warning("Game window capture failed, retrying...");
            // The result of the pause can be ignored in this loop, since the loop condition tests
            // the stop request again.
            pause(interval);
            continue;
        }
        if (!detector_->quick_verify(image, layout.panel_ix, layout.panel_iy, layout.ww, layout.wh)) {
            // One bad check is tolerated: with a threshold of 2 the first failure only waits, and
            // the second in a row starts re-detection. A good check in between sets the count back
            // to zero.
            if (++failures < VERIFY_FAIL_THRESHOLD) {
                pause(interval);
                continue;
            }
            ocr_log().warning("Skills panel moved or closed ({} consecutive failures), re-detecting...",
                              failures);
            failures = 0;
            event_bus_.publish(ocr_overlays_hide_event);
            // Without an anchor the page is read afresh once the panel is found, even if it is the
            // same page as before.
            anchor.clear();
            // An outcome ends the monitoring; none means going on, with the bounds and layout
            // redetect() has put in place.
            if (auto outcome = redetect(image, bounds, layout, page_scans)) return *outcome;
            continue;
        }
        failures = 0;

        const cv::Rect table = layout.table_rect();
        // OpenCV throws when a region reaches outside its image, so a table that does not fit is
        // skipped for this tick.
        if (!lies_inside(table, image)) {
            ocr_log().warning("Table crop out of bounds: ({},{})-({},{}) in {}x{} image", table.x, table.y,
                              table.x + table.width, table.y + table.height, image.cols, image.rows);
            pause(interval);
            continue;
        }
        const cv::Mat crop = image(table);
        const std::size_t hash = crop_hash(crop);
        // The current capture is counted too, so the first of a series gives 1. Testing for
        // equality with the threshold below logs a long series once, at its 15th capture, and not
        // on every later tick.
        identical = previous_hash == hash ? identical + 1 : 1;
        previous_hash = hash;
        if (identical == STALE_FRAME_THRESHOLD) {
            ocr_log().debug("Stale frames detected ({} identical captures)", identical);
        }

        // The page is unchanged while its first row still names the anchor.
        const int row_height = detector_->get_row_height(layout.wh);
        const ColumnRange name = layout.col_ranges.at("name");
        const int name_width = name.end - name.start;
        // The size tests keep the first-row region inside the crop. When one fails, or no anchor
        // is set, the comparison is skipped and the page is read.
        if (!anchor.empty() && row_height > 0 && name_width > 0 && row_height <= crop.rows &&
            name_width <= crop.cols) {
            const auto first =
                font_matcher_->match_skill_name(to_gray(crop(cv::Rect(0, 0, name_width, row_height))));
            // A first row that matches no name at all counts as a changed page.
            if (first && first->name == anchor) {
                pause(interval);
                continue;
            }
        }

        event_bus_.publish(ocr_page_changed_event);
        // Counts attempts, so a page the reader discards raises it too.
        ++page_scans;
        const auto readings =
            page_reader_->scan_table_image(crop, layout.col_ranges, layout.window_bounds, layout.table_sy);
        // A discarded page leaves no anchor, so the next tick tries it again.
        if (!readings) {
            anchor.clear();
            pause(interval);
            continue;
        }
        // A page accepted without readings also leaves the anchor empty and is read again on the
        // next tick.
        anchor = readings->empty() ? std::string() : readings->front().skill_name;
        result.skills.insert(result.skills.end(), readings->begin(), readings->end());

        page_reader_->read_pagination_row(image, layout);
        const ScanProgress progress = build_scan_progress(result.skills, skill_names_, page_scans);
        event_bus_.publish(ocr_progress_event, progress);
        ocr_log().info("Scan #{}: {}/{} skills found", page_scans, progress.skills_found,
                       progress.total_skills_expected);
        page_reader_->check_total(image, layout, result.skills);
        const cv::Point origin = detector_->game_origin();
        detector_->save_debug_image(image, origin.x, origin.y, bounds);
        pause(interval);
    }
    // Only a stop request gets here, so the panel is not reported as closed.
    return {false, page_scans};
}

// Two stages: a quick search in the image that failed the check, then full detection, repeated
// until the time limit with the cached position dropped first. On success the caller's bounds and
// layout are replaced before anything is verified, because the check needs the new coordinates.
std::optional<ScanOrchestrator::MonitorOutcome> ScanOrchestrator::redetect(const cv::Mat& game_image,
                                                                           cv::Rect& bounds,
                                                                           ScanLayout& layout,
                                                                           int page_scans) {
    const auto start = env_.clock->monotonic_now();
    std::optional<cv::Rect> found = detector_->quick_relocate(game_image);
    const bool relocated = found.has_value();
    if (!found) {
        detector_->invalidate_cache();
        const double limit = env_.timings.redetect_timeout.count();
        while (!stop_requested()) {
            found = detector_->detect();
            if (found) break;
            if (seconds_since(start) > limit) {
                ocr_log().info("Panel not found after {:.0f}s — assuming closed", limit);
                break;
            }
            if (pause(env_.timings.redetect_poll_interval)) break;
        }
    }
    // The reason is told by the stop request: not set means the time limit passed and the panel
    // counts as closed, so run_scan() waits for it to reopen; set means the run ends.
    if (!found) return MonitorOutcome{!stop_requested(), page_scans};

    ocr_log().info("Re-detection took {:.2f}s", seconds_since(start));
    bounds = *found;
    layout = compute_layout(bounds);
    set_current_bounds(bounds);
    const cv::Mat again = detector_->capture_game();
    if (!again.empty() &&
        !detector_->quick_verify(again, layout.panel_ix, layout.panel_iy, layout.ww, layout.wh)) {
        ocr_log().warning("Re-detected window title is not 'SKILLS', skipping...");
        detector_->invalidate_cache();
        pause(env_.timings.redetect_poll_interval);
        // Monitoring goes on with the new bounds, and its own check decides again whether the
        // panel is there.
        return std::nullopt;
    }
    // Only a panel found by full detection has to settle first; one relocated in the given image
    // skips that wait.
    if (!relocated) {
        switch (stabilize(bounds)) {
            case Stability::stable:
                break;
            case Stability::stopped:
                return MonitorOutcome{false, page_scans};
            case Stability::timed_out:
                // A panel that does not settle counts as closed; the wait starts afresh.
                detector_->invalidate_cache();
                return MonitorOutcome{true, page_scans};
        }
    }
    font_matcher_->calibrate();
    publish_debug_regions(layout);
    if (!again.empty()) {
        const cv::Point origin = detector_->game_origin();
        detector_->save_debug_image(again, origin.x, origin.y, bounds);
    }
    ocr_log().info("Skills panel re-detected at ({},{}) {}x{}", bounds.x, bounds.y, bounds.width,
                   bounds.height);
    return std::nullopt;
}

}  // namespace vardant::ocr
