#include "client/ocr/skills_window_detector.h"

#include "client/core/logger.h"
#include "client/ocr/crop.h"
#include "client/ocr/image_match.h"
#include "client/ocr/png_file.h"
#include "client/ocr/progress_bar_reader.h"

#include <opencv2/imgproc.hpp>

#include <system_error>

namespace vardant::ocr {
namespace {

log::Logger& detector_log() { return log::get_logger("Detector"); }

bool fits_inside(const cv::Mat& templ, const cv::Mat& image) {
    return templ.cols < image.cols && templ.rows < image.rows;
}

double share_above(const cv::Mat& gray, int threshold) {
    return static_cast<double>(cv::countNonZero(gray > threshold)) / static_cast<double>(gray.total());
}

cv::Mat read_gray(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    return read_png(path, PngChannels::gray);
}

}  // namespace

SkillsWindowDetector::SkillsWindowDetector(std::shared_ptr<GameFrames> frames, DetectorFolders folders)
    : frames_(std::move(frames)), folders_(std::move(folders)) {
    const auto title_path = folders_.assets / std::string(TITLE_TEMPLATE_FILE);
    std::error_code ec;
    if (std::filesystem::exists(title_path, ec)) {
        title_template_ = read_gray(title_path);
        if (title_template_.empty()) {
            detector_log().warning("Failed to read template: {}", title_path.string());
        } else {
            detector_log().info("Loaded template: {} ({}x{})", std::string(TITLE_TEMPLATE_FILE),
                                title_template_.cols, title_template_.rows);
        }
    } else {
        detector_log().warning("Template not found: {}", title_path.string());
    }
    for (const auto& [column, file] : COL_HEADER_PATHS) {
        cv::Mat image = read_gray(folders_.assets / std::string(file));
        if (image.empty()) continue;
        detector_log().info("Loaded column template: {} ({}x{})", column, image.cols, image.rows);
        column_templates_.emplace_back(std::string(column), std::move(image));
    }
}

std::optional<cv::Rect> SkillsWindowDetector::detect() {
    const auto window = frames_->find_window();
    if (!window) {
        detector_log().warning("Game window not found (looking for '{}...')", GAME_WINDOW_TITLE_PREFIX);
        return cached_bounds_;
    }
    game_hwnd_ = window->window_id;
    game_origin_ = {window->x, window->y};
    game_geometry_ = {window->x, window->y, window->width, window->height};
    detector_log().info("Game window: ({},{}) {}x{} hwnd={}", window->x, window->y, window->width,
                        window->height, window->window_id);
    if (window->width <= 0 || window->height <= 0) {
        detector_log().warning("Game window has an empty client area");
        return cached_bounds_;
    }

    cv::Mat color = frames_->capture_window(window->window_id, game_geometry_);
    if (color.empty()) {
        detector_log().warning("Window capture failed, capturing the screen rectangle instead");
        color = frames_->capture_region(game_geometry_);
    }
    if (color.empty()) return cached_bounds_;
    last_game_image_ = color;

    const cv::Mat gray = to_gray(color);
    const double brightness = cv::mean(gray)[0];
    detector_log().debug("Capture mean brightness: {:.1f}", brightness);
    if (brightness < 2.0) {
        detector_log().warning(
            "Captured image is black! The game may be running as Administrator. Try running the client as "
            "Administrator too.");
        return cached_bounds_;
    }

    // The wait for the panel sees the same frame again and again: its search
    // would give the same answer.
    if (searched_ && same_pixels(color, searched_->frame)) known_search_ = searched_->match;
    last_search_.reset();
    const auto found = find_skills_panel(gray, color, game_origin_.x, game_origin_.y);
    if (!known_search_) {
        if (last_search_) {
            searched_ = SearchedFrame{color.clone(), *last_search_};
        } else {
            searched_.reset();
        }
    }
    known_search_.reset();
    save_debug_image(color, game_origin_.x, game_origin_.y, found);
    if (found) cached_bounds_ = found;
    return cached_bounds_;
}

std::optional<cv::Rect> SkillsWindowDetector::find_skills_panel(const cv::Mat& gray, const cv::Mat& color,
                                                                int offset_x, int offset_y) {
    if (title_template_.empty()) {
        detector_log().warning("No template loaded — cannot detect skills window");
        return std::nullopt;
    }
    return find_by_template(gray, color, offset_x, offset_y);
}

std::optional<cv::Rect> SkillsWindowDetector::derive_panel(cv::Point title_at, const cv::Size& capture,
                                                           const char* log_prefix) const {
    int width = trunc_int(title_template_.cols / TEMPLATE_WIDTH_RATIO);
    int height = trunc_int(title_template_.rows / TEMPLATE_HEIGHT_RATIO);
    int left = std::max(0, title_at.x - trunc_int(width * TEMPLATE_OFFSET_X));
    int top = std::max(0, title_at.y - trunc_int(height * TEMPLATE_OFFSET_Y));
    if (left + width > capture.width) width = capture.width - left;
    if (top + height > capture.height) height = capture.height - top;
    if (width < MIN_PANEL_WIDTH || width > MAX_PANEL_WIDTH) {
        detector_log().debug("{}: panel width {} out of range", log_prefix, width);
        return std::nullopt;
    }
    if (height < MIN_PANEL_HEIGHT || height > MAX_PANEL_HEIGHT) {
        detector_log().debug("{}: panel height {} out of range", log_prefix, height);
        return std::nullopt;
    }
    return cv::Rect(left, top, width, height);
}

std::optional<cv::Rect> SkillsWindowDetector::find_by_template(const cv::Mat& gray, const cv::Mat& color,
                                                               int offset_x, int offset_y) {
    if (title_template_.empty() || !fits_inside(title_template_, gray)) return std::nullopt;
    const TemplateMatch match = known_search_ ? *known_search_ : coarse_to_fine_match(gray, title_template_);
    last_search_ = match;
    detector_log().debug("Template match: score={:.3f} at ({},{}) (threshold={:.1f})", match.score,
                         match.at.x, match.at.y, TEMPLATE_MATCH_THRESHOLD);
    if (match.score < TEMPLATE_MATCH_THRESHOLD) return std::nullopt;
    const auto panel = derive_panel(match.at, gray.size(), "Template");
    if (!panel) return std::nullopt;
    if (match.score < TEMPLATE_HIGH_CONFIDENCE &&
        !verify_header(gray, color, panel->x, panel->y, panel->width, panel->height)) {
        detector_log().debug("Template: header verification failed");
        return std::nullopt;
    }
    const cv::Rect title(match.at.x - panel->x, match.at.y - panel->y, title_template_.cols,
                         title_template_.rows);
    auto headers = match_column_headers(crop_rect(gray, panel->x, panel->y, panel->width, panel->height));
    {
        std::lock_guard lock(mutex_);
        title_match_ = title;
        header_matches_ = std::move(headers);
    }
    const cv::Rect bounds(offset_x + panel->x, offset_y + panel->y, panel->width, panel->height);
    detector_log().info("Template match found panel at ({},{}) {}x{} (score={:.3f})", bounds.x, bounds.y,
                        bounds.width, bounds.height, match.score);
    return bounds;
}

bool SkillsWindowDetector::verify_header(const cv::Mat& gray, const cv::Mat& color, int x, int y, int w,
                                         int h) const {
    const auto fail = [&](std::string_view why) {
        detector_log().debug("  Candidate ({},{}) {}x{}: {}", x, y, w, h, why);
        return false;
    };
    if (y + h > gray.rows || x + w > gray.cols) return fail("out of bounds");
    const auto rows = [&](double from, double to) {
        return std::pair{y + trunc_int(h * from), y + trunc_int(h * to)};
    };

    const auto [title_top, title_bottom] = rows(0.02, 0.08);
    const cv::Mat title = crop_edges(gray, x, title_top, x + w, title_bottom);
    if (title.empty()) return fail("title band empty");
    const double title_ratio = share_above(title, 180);
    if (!(title_ratio > 0.01 && title_ratio < 0.25))
        return fail(fmt::format("title bright ratio {:.3f} (need 0.01-0.25)", title_ratio));

    const auto [header_top, header_bottom] = rows(0.08, 0.13);
    const cv::Mat header = crop_edges(gray, x + trunc_int(0.22 * w), header_top, x + w, header_bottom);
    if (header.empty()) return fail("header band empty");
    const double header_ratio = share_above(header, 150);
    if (!(header_ratio > 0.02 && header_ratio < 0.4))
        return fail(fmt::format("header bright ratio {:.3f} (need 0.02-0.40)", header_ratio));

    const auto [body_top, body_bottom] = rows(0.15, 0.8);
    const cv::Mat body = crop_edges(gray, x, body_top, x + w, body_bottom);
    if (body.empty()) return fail("body empty");
    const double dark_ratio =
        static_cast<double>(cv::countNonZero(body < 80)) / static_cast<double>(body.total());
    if (dark_ratio < 0.6) return fail(fmt::format("body dark ratio {:.3f} (need >= 0.60)", dark_ratio));

    const cv::Mat body_color = crop_edges(color, x + trunc_int(0.52 * w), body_top, x + w, body_bottom);
    if (body_color.empty()) return fail("body color empty");
    const double cyan_ratio = share_in_hsv(body_color, ProgressBarReader::fill_range());
    if (cyan_ratio < 0.005) return fail(fmt::format("cyan ratio {:.4f} (need >= 0.005)", cyan_ratio));

    detector_log().debug(
        "  Candidate ({},{}) {}x{}: VERIFIED (title={:.3f}, header={:.3f}, body_dark={:.3f}, cyan={:.4f})", x,
        y, w, h, title_ratio, header_ratio, dark_ratio, cyan_ratio);
    return true;
}

std::optional<HeaderMatches> SkillsWindowDetector::match_column_headers(const cv::Mat& panel_gray) const {
    if (column_templates_.empty()) return std::nullopt;
    const cv::Mat area = crop_edges(panel_gray, 0, 0, panel_gray.cols, trunc_int(0.2 * panel_gray.rows));
    HeaderMatches matches;
    for (const auto& [column, templ] : column_templates_) {
        if (!fits_inside(templ, area)) continue;
        const TemplateMatch match = best_match(area, templ);
        if (match.score < COL_HEADER_THRESHOLD) {
            detector_log().debug("Column header '{}' match: {:.3f} (below {:.1f} threshold)", column,
                                 match.score, COL_HEADER_THRESHOLD);
            return std::nullopt;
        }
        matches[column] = cv::Rect(match.at.x, match.at.y, templ.cols, templ.rows);
        detector_log().debug("Column header '{}' matched: {:.3f} at ({},{}) {}x{}", column, match.score,
                             match.at.x, match.at.y, templ.cols, templ.rows);
    }
    if (matches.size() != COL_HEADER_PATHS.size()) return std::nullopt;
    detector_log().info("All column headers matched — using template-based column positions");
    return matches;
}

bool SkillsWindowDetector::quick_verify(const cv::Mat& game_image, int panel_ix, int panel_iy, int ww,
                                        int wh) {
    if (title_template_.empty()) {
        detector_log().debug("quick_verify: no template loaded");
        return false;
    }
    if (panel_ix < 0 || panel_iy < 0 || panel_ix + ww > game_image.cols || panel_iy + wh > game_image.rows) {
        detector_log().debug("quick_verify: bounds check failed — panel=({},{})+({},{}) image={}x{}",
                             panel_ix, panel_iy, ww, wh, game_image.cols, game_image.rows);
        return false;
    }
    const cv::Mat band =
        crop_edges(game_image, panel_ix, panel_iy, panel_ix + ww, panel_iy + trunc_int(0.12 * wh));
    if (band.empty()) {
        detector_log().debug("quick_verify: title region is empty");
        return false;
    }
    const cv::Mat gray = to_gray(band);
    if (!fits_inside(title_template_, gray)) {
        detector_log().debug("quick_verify: template {}x{} too large for region {}x{}", title_template_.cols,
                             title_template_.rows, gray.cols, gray.rows);
        return false;
    }
    // The monitor loop checks an unchanged panel once per interval.
    if (!verified_band_ || !same_pixels(gray, verified_band_->frame)) {
        verified_band_ = SearchedFrame{gray.clone(), best_match(gray, title_template_)};
    }
    const double score = verified_band_->match.score;
    const bool pass = score >= TEMPLATE_MATCH_THRESHOLD;
    detector_log().debug("quick_verify: score={:.3f} threshold={:.1f} → {}", score, TEMPLATE_MATCH_THRESHOLD,
                         pass ? "PASS" : "FAIL");
    return pass;
}

std::optional<cv::Rect> SkillsWindowDetector::quick_relocate(const cv::Mat& game_image) {
    if (title_template_.empty() || !fits_inside(title_template_, game_image)) return std::nullopt;
    const cv::Mat gray = to_gray(game_image);
    const TemplateMatch match = coarse_to_fine_match(gray, title_template_);
    detector_log().debug("quick_relocate: score={:.3f} at ({},{}) threshold={:.1f}", match.score, match.at.x,
                         match.at.y, TEMPLATE_MATCH_THRESHOLD);
    if (match.score < TEMPLATE_MATCH_THRESHOLD) return std::nullopt;
    const auto panel = derive_panel(match.at, gray.size(), "quick_relocate");
    if (!panel) return std::nullopt;
    const cv::Rect title(match.at.x - panel->x, match.at.y - panel->y, title_template_.cols,
                         title_template_.rows);
    const bool need_headers = !header_matches();
    std::optional<HeaderMatches> headers;
    if (need_headers)
        headers = match_column_headers(crop_rect(gray, panel->x, panel->y, panel->width, panel->height));
    {
        std::lock_guard lock(mutex_);
        title_match_ = title;
        if (need_headers) header_matches_ = std::move(headers);
    }
    cached_bounds_ =
        cv::Rect(game_origin_.x + panel->x, game_origin_.y + panel->y, panel->width, panel->height);
    detector_log().info("quick_relocate: panel found at ({},{}) {}x{} (score={:.3f})", cached_bounds_->x,
                        cached_bounds_->y, cached_bounds_->width, cached_bounds_->height, match.score);
    return cached_bounds_;
}

cv::Mat SkillsWindowDetector::capture_game() {
    if (!game_hwnd_) return {};
    cv::Mat image = frames_->capture_window(*game_hwnd_, game_geometry_);
    if (!image.empty()) last_game_image_ = image;
    return image;
}

bool SkillsWindowDetector::is_game_foreground() { return frames_->is_foreground(); }

void SkillsWindowDetector::invalidate_cache() { cached_bounds_.reset(); }

bool SkillsWindowDetector::is_all_categories_selected(const cv::Mat& game_image, int panel_ix, int panel_iy,
                                                      int ww, int wh) {
    const auto& l = WINDOW_LAYOUT;
    const cv::Rect indicator(panel_ix, panel_iy + trunc_int(wh * l.sidebar_first_item_y),
                             trunc_int(ww * l.sidebar_indicator_width) + 4,
                             trunc_int(wh * l.sidebar_item_height));
    if (indicator.width <= 0 || indicator.height <= 0 || indicator.x < 0 || indicator.y < 0 ||
        indicator.x + indicator.width > game_image.cols || indicator.y + indicator.height > game_image.rows)
        return false;
    const double ratio =
        share_in_hsv(game_image(indicator), {cv::Scalar(8, 100, 120), cv::Scalar(25, 255, 255)});
    const bool selected = ratio > 0.15;
    detector_log().debug("ALL CATEGORIES check: orange_ratio={:.3f} → {}", ratio,
                         selected ? "selected" : "not selected");
    return selected;
}

}  // namespace vardant::ocr
