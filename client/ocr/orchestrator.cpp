/*
 * Builds the parts of a scan and holds what they share: the stop request, the cached panel layout
 * and the last known bounds. Panel bounds go through compute_layout, which adds the window's
 * position to sizes cached per panel size, and the result can be published on the event bus as
 * debug regions. A region setting change updates the detector, drops the cache and publishes
 * again; a cancel event raises the stop request that pauses wait on. Events are subscribed last in
 * construction and dropped by stop() or the destructor.
 */
#include "client/ocr/orchestrator.h"
#include "client/ocr/ocr_log.h"

#include "client/api/http_client.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ocr/debug_image_writer.h"
#include "client/ocr/debug_maps.h"
#include "client/ocr/font_matcher.h"
#include "client/ocr/game_frames.h"
#include "client/ocr/navigator.h"
#include "client/ocr/page_reader.h"
#include "client/ocr/rank_verifier.h"
#include "client/ocr/reference_http_fetcher.h"
#include "client/ocr/screen_capturer.h"
#include "client/ocr/skill_matcher.h"
#include "client/ocr/skills_window_detector.h"

#include <nlohmann/json.hpp>

namespace vardant::ocr {
namespace {

// Column ranges are relative to the panel, so its x is added; table_sy is already a screen
// coordinate. A layout without one of the three columns makes at() throw.
DebugRegions::Columns column_rects(const ScanLayout& l) {
    const auto rect = [&](const char* column) {
        const ColumnRange& c = l.col_ranges.at(column);
        return cv::Rect(l.window_bounds.x + c.start, l.table_sy, c.end - c.start, l.table_lh);
    };
    return {rect("name"), rect("rank"), rect("points")};
}

DebugRegions::ColumnSpans column_spans(const ScanLayout& l) {
    const auto span = [&](const char* column) {
        const ColumnRange& c = l.col_ranges.at(column);
        return Span{l.window_bounds.x + c.start, l.window_bounds.x + c.end};
    };
    return {span("name"), span("rank"), span("points")};
}

}  // namespace

ScanEnvironment ScanEnvironment::production(ReferenceFetcher fetcher) {
    ScanEnvironment env;
    // No frames: the orchestrator builds the screen capturer itself, first of its parts.
    env.package_dir = AppPaths::get().package_dir;
    // Read once here, so a later change of the process's working directory does not move the
    // captured templates.
    env.working_dir = std::filesystem::current_path();
    env.clock = &system_clock();
    env.fetcher = std::move(fetcher);
    return env;
}

ScanOrchestrator::ScanOrchestrator(AppConfig& config, EventBus& event_bus, Database& db,
                                   ScanEnvironment environment)
    : config_(config), event_bus_(event_bus), env_(std::move(environment)) {
    // An environment may leave the clock and the frames unset; the defaults must be filled in
    // before the parts below take them.
    if (!env_.clock) env_.clock = &system_clock();
    if (!env_.frames) {
        capturer_ = std::make_shared<ScreenCapturer>();
        env_.frames = make_screen_game_frames(capturer_);
    }
    const auto data_dir = env_.package_dir / "data";
    // Both reference matchers come before the font matcher, which is built from the skill names
    // and rank names they supply.
    skill_matcher_ = std::make_unique<SkillMatcher>(env_.fetcher, data_dir / "skill_reference.json",
                                                    env_.reference_base, env_.clock);
    rank_verifier_ = std::make_unique<RankVerifier>(env_.fetcher, data_dir / "skill_ranks.json",
                                                    env_.reference_base, env_.clock);
    detector_ = std::make_unique<SkillsWindowDetector>(
        env_.frames, DetectorFolders{env_.package_dir / "assets", env_.package_dir / std::string(DEBUG_DIR)});
    // The page's detection image is encoded beside the scan, not in its way.
    detector_->set_debug_writer(std::make_shared<DebugImageWriter>());
    navigator_ = std::make_unique<SkillsNavigator>();
    all_skills_ = skill_matcher_->get_all_skills();
    for (const auto& skill : all_skills_) skill_names_.push_back(skill.name);
    font_matcher_ =
        std::make_shared<FontMatcher>(skill_names_, rank_verifier_->rank_names(),
                                      FontMatcherFolders{env_.package_dir / "assets" / "stpk",
                                                         env_.working_dir / "data" / "captured_templates"});
    // The detector, font matcher and rank verifier are dereferenced here, so they must already
    // exist.
    page_reader_ = std::make_unique<PageReader>(PageReaderParts{event_bus_, db, *env_.clock,
                                                                env_.package_dir / std::string(DEBUG_DIR),
                                                                *detector_, *font_matcher_, *rank_verifier_});
    // The thread owns the matcher too: it may outlive a failed construction.
    start_thread(
        "font-init", [matcher = font_matcher_] { matcher->pre_initialize(); }, true);
    // Saved overrides are applied before the subscriptions, so a change event arriving afterwards
    // is not overwritten by the older saved value.
    detector_->set_roi_overrides(roi_overrides_from_json(config_.scan_roi_overrides()));
    event_bus_.subscribe(roi_config_changed_event, this, &ScanOrchestrator::on_roi_config_changed);
    event_bus_.subscribe(ocr_cancel_event, this, &ScanOrchestrator::on_ocr_cancel);
    subscribed_ = true;
}

ScanOrchestrator::~ScanOrchestrator() { unsubscribe(); }

void ScanOrchestrator::unsubscribe() {
    // stop() and the destructor both come here; the exchange lets only the first call unsubscribe.
    if (!subscribed_.exchange(false)) return;
    event_bus_.unsubscribe(roi_config_changed_event, this, &ScanOrchestrator::on_roi_config_changed);
    event_bus_.unsubscribe(ocr_cancel_event, this, &ScanOrchestrator::on_ocr_cancel);
}

// Can be taken back by clear_stop_request(), unlike the final request made in stop().
void ScanOrchestrator::request_stop() { stop_.request(); }

void ScanOrchestrator::stop() {
    // Final: the restart loop's clear_stop_request() no longer takes it back.
    stop_.request(true);
    unsubscribe();
}

void ScanOrchestrator::clear_stop_request() { stop_.clear(); }

bool ScanOrchestrator::wait_for_stop_request(std::chrono::milliseconds timeout) {
    return stop_.wait_for(timeout);
}

bool ScanOrchestrator::pause(ScanTimings::Seconds seconds) {
    // Rounded up, so a short pause does not shrink to nothing: 0.2 ms waits 1 ms, where truncation
    // would give 0.
    return wait_for_stop_request(std::chrono::ceil<std::chrono::milliseconds>(seconds));
}

bool ScanOrchestrator::stop_requested() const { return stop_.requested(); }

double ScanOrchestrator::seconds_since(std::chrono::steady_clock::time_point start) const {
    // The start must come from the same environment clock, or the difference means nothing.
    return std::chrono::duration<double>(env_.clock->monotonic_now() - start).count();
}

void ScanOrchestrator::on_ocr_cancel() {
    ocr_log().info("Scan cancelled via EVENT_OCR_CANCEL");
    request_stop();
}

// The new overrides reach the detector before the cache is dropped. In the other order, a layout
// computed in between would put the old regions back into the cache.
void ScanOrchestrator::on_roi_config_changed(const Json& value) {
    apply_roi_overrides(value);
    std::optional<cv::Rect> bounds;
    cv::Point origin;
    {
        // Bounds and origin are copied together under the lock, so they belong to the same window
        // position. The scope ends before compute_layout, which locks mutex_ itself.
        std::lock_guard lock(mutex_);
        cached_layout_.reset();
        bounds = current_bounds_;
        origin = current_origin_;
    }
    // With no known panel there is nothing to draw; the dropped cache alone makes the next layout
    // use the new regions.
    if (!bounds) return;
    publish_debug_regions(compute_layout(*bounds, origin));
}

void ScanOrchestrator::apply_roi_overrides(const Json& value) {
    detector_->set_roi_overrides(roi_overrides_from_json(value));
}

ScanLayout ScanOrchestrator::compute_layout(const cv::Rect& bounds) {
    return compute_layout(bounds, detector_->game_origin());
}

// Works in two stages. Fields relative to the panel depend on its size and the region overrides,
// and are cached; fields that depend on its position are filled in on every call. The origin is a
// parameter so that a caller can pass one saved together with the bounds.
ScanLayout ScanOrchestrator::compute_layout(const cv::Rect& bounds, cv::Point origin) {
    const int ww = bounds.width;
    const int wh = bounds.height;
    ScanLayout layout;
    // Held throughout, so that a region change in between cannot leave a
    // layout of the old regions in the cache.
    std::lock_guard lock(mutex_);
    // The key is the size alone, so a panel that only moved reuses the entry. Override changes are
    // not part of the key, which is why they must reset the cache.
    if (cached_layout_ && cached_layout_->ww == ww && cached_layout_->wh == wh) {
        layout = *cached_layout_;
    } else {
        const auto& l = WINDOW_LAYOUT;
        layout.ww = ww;
        layout.wh = wh;
        layout.col_ranges = detector_->get_column_ranges(bounds);
        const ColumnRange name = layout.col_ranges.at("name");
        const ColumnRange points = layout.col_ranges.at("points");
        layout.table_lx = name.start;
        layout.table_ly = detector_->get_table_top(wh);
        // The table reaches from the left edge of the name column to the right edge of the points
        // column.
        layout.table_lw = points.end - name.start;
        if (const auto table = detector_->resolve_roi("table")) {
            // The height is measured from table_ly, not from the override's own top: an override
            // with y 100 and height 400 under a table_ly of 120 gives 380.
            layout.table_lh = table->y + table->height - layout.table_ly;
        } else {
            layout.table_lh = trunc_int(wh * l.table_bottom_ratio) - layout.table_ly;
        }
        // The argument of value_or is evaluated even when an override exists, so get_total_region
        // runs on each cache miss.
        const cv::Rect total = detector_->resolve_roi("total").value_or(detector_->get_total_region(bounds));
        layout.total_lx = total.x;
        layout.total_ly = total.y;
        layout.total_lw = total.width;
        layout.total_lh = total.height;
        // The page indicator's strip has the table's columns and reaches from the pagination ratio
        // down to the panel's bottom.
        layout.pag_lx = name.start;
        layout.pag_ly = trunc_int(wh * l.pagination_ratio);
        layout.pag_lw = layout.table_lw;
        layout.pag_lh = trunc_int(wh * (1.0 - l.pagination_ratio));
        // Without an override the indicator sits at the panel's left edge, at the first sidebar
        // item.
        const cv::Rect indicator = detector_->resolve_roi("indicator")
                                       .value_or(cv::Rect(0, trunc_int(wh * l.sidebar_first_item_y),
                                                          trunc_int(ww * l.sidebar_indicator_width) + 4,
                                                          trunc_int(wh * l.sidebar_item_height)));
        layout.indicator_lx = indicator.x;
        layout.indicator_ly = indicator.y;
        layout.indicator_lw = indicator.width;
        layout.indicator_lh = indicator.height;
        layout.row_height = detector_->resolve_row_height().value_or(detector_->get_row_height(wh));
        // Stored before the position fields are set, so those must be filled in below for cached
        // and new layouts alike.
        cached_layout_ = layout;
    }
    // With bounds.x 300, origin.x 100 and table_lx 40, panel_ix is 200 (inside the game window)
    // and table_sx 340 (on the screen).
    layout.window_bounds = bounds;
    layout.panel_ix = bounds.x - origin.x;
    layout.panel_iy = bounds.y - origin.y;
    layout.table_sx = bounds.x + layout.table_lx;
    layout.table_sy = bounds.y + layout.table_ly;
    return layout;
}

void ScanOrchestrator::set_current_bounds(std::optional<cv::Rect> bounds) {
    // The detector is asked before mutex_ is taken, which keeps the locked part to the two
    // assignments. They change together so that on_roi_config_changed never pairs new bounds with
    // an old origin.
    const cv::Point origin = detector_->game_origin();
    std::lock_guard lock(mutex_);
    current_bounds_ = bounds;
    current_origin_ = origin;
}

// Gathers the layout, the template places and the bar ranges into one JSON value. Fields relative
// to the panel are shifted by its corner, while table_sx and table_sy already include it.
Json ScanOrchestrator::debug_regions(const ScanLayout& layout) const {
    const cv::Rect& b = layout.window_bounds;
    DebugRegions regions;
    regions.window = b;
    regions.table = {layout.table_sx, layout.table_sy, layout.table_lw, layout.table_lh};
    regions.total = {b.x + layout.total_lx, b.y + layout.total_ly, layout.total_lw, layout.total_lh};
    regions.indicator = {b.x + layout.indicator_lx, b.y + layout.indicator_ly, layout.indicator_lw,
                         layout.indicator_lh};
    regions.columns = column_rects(layout);
    // Template places are used as the detector returns them, with no shift added. Names other than
    // these four are ignored.
    for (const auto& [name, rect] : detector_->get_template_positions(b)) {
        if (name == "skills") regions.templates.skills = rect;
        if (name == "name") regions.templates.name = rect;
        if (name == "rank") regions.templates.rank = rect;
        if (name == "points") regions.templates.points = rect;
    }
    regions.col_screen = column_spans(layout);
    const auto bar_span = [&](const char* bar) -> std::optional<Span> {
        const auto range = detector_->resolve_bar_x(bar);
        // A bar without a resolved range stays empty instead of getting a guessed span.
        if (!range) return std::nullopt;
        return Span{b.x + range->start, b.x + range->end};
    };
    regions.bars.rank_bar = bar_span("rank_bar");
    regions.bars.points_bar = bar_span("points_bar");
    regions.row_height = layout.row_height;
    regions.text_split = WINDOW_LAYOUT.row_text_ratio;
    regions.font_size = font_matcher_->font_size();
    return regions.to_json();
}

void ScanOrchestrator::publish_debug_regions(const ScanLayout& layout) {
    event_bus_.publish(debug_regions_event, debug_regions(layout));
}

// Joins the application's shared services to the production environment. The fetcher gets an HTTP
// client of its own, and since no frames are set, the constructor creates the screen capturer.
std::shared_ptr<ScanRunner> make_scan_orchestrator(AppServices& services) {
    return std::make_shared<ScanOrchestrator>(
        services.settings(), services.bus(), services.database(),
        ScanEnvironment::production(http_reference_fetcher(std::make_shared<api::HttpClient>())));
}

}  // namespace vardant::ocr
