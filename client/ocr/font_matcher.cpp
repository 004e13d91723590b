/*
 * Names the text in a grey cell by correlating it with template bitmaps read from STPK packs, or
 * at once when its pixel pattern equals a captured one. pre_initialize loads the packs, then the
 * captured patterns, and raises a signal; calibrate waits for it and, if the packs loaded, sets
 * the flag without which the name, rank and number readers answer nothing. scan_index cleans a
 * cell and tries the templates that fit, and reaching applies a threshold to the outcome, so one
 * scan can be judged twice. Numbers go to a digit matcher built from a separate pack.
 */
#include "client/ocr/font_matcher.h"
#include "client/ocr/ocr_log.h"

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "client/ocr/font_pixels.h"
#include "client/ocr/image_match.h"
#include "client/ocr/points_reader.h"
#include "client/ocr/stpk.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <set>
#include <system_error>

namespace vardant::ocr {
namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool pack_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Loads the pack's bitmaps whose text is one of `names`, each cut to its ink.
// Answers the pack's font size.
int load_text_templates(const std::filesystem::path& pack_path, const std::vector<std::string>& names,
                        std::map<std::string, cv::Mat, std::less<>>& templates,
                        FontMatcher::WidthIndex& index) {
    templates.clear();
    index.clear();
    const std::set<std::string, std::less<>> wanted(names.begin(), names.end());
    const StpkPack pack = read_stpk(pack_path);
    for (const StpkEntry& entry : pack.entries) {
        if (entry.bitmap.empty() || !wanted.contains(entry.text)) continue;
        const auto box = tight_crop(entry.bitmap);
        if (!box) continue;
        const cv::Mat tpl = entry.bitmap(*box).clone();
        // When the pack repeats a text, the map keeps the last bitmap while the index keeps them
        // all, so each of them can match.
        templates[entry.text] = tpl;
        // Groups stand in the order in which their width first appears, not by size: widths 40,
        // 52, 40 give the group 40 with two templates, then 52 with one. scan_index tries them in
        // this order, which decides between equal scores.
        auto group =
            std::find_if(index.begin(), index.end(), [&](const auto& g) { return g.first == tpl.cols; });
        if (group == index.end()) group = index.insert(index.end(), {tpl.cols, {}});
        group->second.emplace_back(entry.text, tpl);
    }
    return pack.header.font_size;
}

std::string first_missing(const std::vector<std::string>& names,
                          const std::map<std::string, cv::Mat, std::less<>>& templates, int& count) {
    std::set<std::string> missing;
    for (const std::string& name : names)
        if (!templates.contains(name)) missing.insert(name);
    count = static_cast<int>(missing.size());
    std::string text;
    int shown = 0;
    for (const std::string& name : missing) {
        if (shown++ == 5) break;
        text += (text.empty() ? "" : ", ") + name;
    }
    return text;
}

std::size_t candidate_count(const FontMatcher::WidthIndex& index) {
    std::size_t n = 0;
    for (const auto& group : index) n += group.second.size();
    return n;
}

// best_*'s threshold: every finite score passes.
constexpr double kAnyScore = -1.0;

// One pass of a cell over a width index.
struct IndexScan {
    std::optional<FontMatch> best;  // the first of the highest score
    double best_raw = 0;            // the highest correlation before the width factor
};

// Nothing for a cell too small or without text, which nothing matches.
std::optional<IndexScan> scan_index(const cv::Mat& gray_cell, const FontMatcher::WidthIndex& index) {
    if (gray_cell.rows < 4 || gray_cell.cols < 4) return std::nullopt;
    double max_value = 0;
    cv::minMaxLoc(gray_cell, nullptr, &max_value);
    // Tested on the raw pixels, because the stretch below would lift even a dark cell to full
    // brightness and its noise could pass for text.
    if (max_value <= BINARY_THRESHOLD) {
        font_matcher_log().debug("match_against_index: no content above threshold in cell {}x{}",
                                 gray_cell.cols, gray_cell.rows);
        return std::nullopt;
    }
    cv::Mat stretched;
    cv::normalize(gray_cell, stretched, 0, 255, cv::NORM_MINMAX, CV_8U);
    cv::Mat cleaned = zero_background(stretched);

    double reference_width = gray_cell.cols;
    if (const auto extent = text_extent(binarize_text(gray_cell))) {
        reference_width = extent->width();
        // Cuts away the sides of a cell much wider than its text. A run from 40 to 120 in a cell
        // 200 wide is 80 wide: 200 > 120, pad is 20, and columns 20 to 140 remain. Templates wider
        // than those 120 columns are then skipped below.
        if (gray_cell.cols > 1.5 * extent->width()) {
            const int pad = std::max(6, extent->width() / 4);
            cleaned =
                cleaned.colRange(std::max(0, extent->x0 - pad), std::min(gray_cell.cols, extent->x1 + pad));
        }
    }

    IndexScan scan;
    for (const auto& [width, candidates] : index) {
        for (const auto& [name, tpl] : candidates) {
            if (tpl.cols > cleaned.cols || tpl.rows > cleaned.rows) continue;
            const double raw = best_correlation(cleaned, tpl);
            // An infinite correlation would otherwise win every comparison.
            if (!std::isfinite(raw)) continue;
            scan.best_raw = std::max(scan.best_raw, raw);
            // Keeps a short name from winning inside a longer one: a template 40 wide on text 80
            // wide has its score halved, so 0.98 drops to 0.49 and misses SKILL_THRESHOLD. A
            // template wider than the text gains nothing, as the factor stops at 1.
            const double score = raw * std::min(1.0, tpl.cols / reference_width);
            if (score >= kAnyScore && (!scan.best || score > scan.best->score))
                scan.best = FontMatch{name, score};
        }
    }
    return scan;
}

// The pass's best when it reaches `threshold`: the first of the highest score
// at or above it, as a pass with that threshold would have found.
std::optional<FontMatch> reaching(const IndexScan& scan, double threshold, const cv::Mat& gray_cell,
                                  const FontMatcher::WidthIndex& index) {
    if (scan.best && scan.best->score >= threshold) return scan.best;
    // The raw value logged here may lie above the threshold, when only the width factor pulled the
    // score under it.
    if (scan.best_raw > 0)
        font_matcher_log().debug("Below threshold: best raw={:.3f} (need {:.2f}), cell {}x{}", scan.best_raw,
                                 threshold, gray_cell.cols, gray_cell.rows);
    font_matcher_log().debug("match_against_index: no match in {} candidates, cell {}x{}, threshold={:.2f}",
                             candidate_count(index), gray_cell.cols, gray_cell.rows, threshold);
    return std::nullopt;
}

std::optional<FontMatch> exact_hit(const std::unordered_map<std::string, std::string>& lookup,
                                   const cv::Mat& gray_cell) {
    if (lookup.empty()) return std::nullopt;
    const auto key = exact_lookup_key(gray_cell);
    if (!key) return std::nullopt;
    const auto hit = lookup.find(*key);
    if (hit == lookup.end()) return std::nullopt;
    return FontMatch{hit->second, 1.0};
}

}  // namespace

FontMatcherFolders FontMatcherFolders::defaults() {
    return {AppPaths::get().package_dir / "assets" / "stpk",
            std::filesystem::current_path() / "data" / "captured_templates"};
}

// Loads nothing. ready_ is made from ready_promise_, so the promise must stay declared before it
// in the class. The future is shared so that it can be waited on more than once.
FontMatcher::FontMatcher(std::vector<std::string> skill_names, std::vector<std::string> rank_names,
                         FontMatcherFolders folders)
    : skill_names_(std::move(skill_names)),
      rank_names_(std::move(rank_names)),
      folders_(std::move(folders)),
      ready_(ready_promise_.get_future().share()) {}

void FontMatcher::pre_initialize() {
    const auto start = std::chrono::steady_clock::now();
    try {
        if (!load_stpk_templates()) {
            font_matcher_log().error("STPK templates not found — OCR will not work");
        } else {
            font_size_.store(pack_font_size_);
            // A throw in here leaves loaded_ true, so calibrate still succeeds with the pack
            // templates.
            load_captured_templates();
            font_matcher_log().info("Pre-initialized STPK templates in {:.1f}s (font_size={})",
                                    seconds_since(start), font_size_.load());
        }
    } catch (const std::exception& e) {
        font_matcher_log().error("Pre-initialization failed: {}", e.what());
    } catch (...) {
        font_matcher_log().error("Pre-initialization failed: unknown error");
    }
    // Stands after the handlers so that a failed load ends the wait too. What was written before
    // set_value is visible to a thread that has waited on ready_, which is what lets loaded_ be a
    // plain bool.
    try {
        ready_promise_.set_value();
    } catch (const std::future_error&) {
        // Raised by an earlier call already; the signal stays raised.
    }
}

// Only the skills pack is required; without the rank or digit pack the load still succeeds and the
// calls that need it find no templates. loaded_ turns true only at the end, so a throw on the way
// leaves it false.
bool FontMatcher::load_stpk_templates() {
    const auto start = std::chrono::steady_clock::now();
    loaded_ = false;
    const auto skills_pack = folders_.stpk_dir / "skill_names.stpk";
    if (!pack_exists(skills_pack)) return false;
    try {
        pack_font_size_ =
            load_text_templates(skills_pack, skill_names_, skill_templates_, skill_width_index_);
        // Cleared here as well, because load_text_templates does not run when the pack is absent
        // and the ranks of an earlier load would remain.
        rank_templates_.clear();
        rank_width_index_.clear();
        const auto ranks_pack = folders_.stpk_dir / "skill_ranks.stpk";
        if (pack_exists(ranks_pack))
            load_text_templates(ranks_pack, rank_names_, rank_templates_, rank_width_index_);

        digit_matcher_.reset();
        const auto digits_pack = folders_.stpk_dir / "digits.stpk";
        if (pack_exists(digits_pack)) {
            const StpkPack pack = read_stpk(digits_pack);
            std::array<std::vector<cv::Mat>, 10> variants;
            int found = 0;
            for (const StpkEntry& entry : pack.entries) {
                if (entry.text.size() != 1 || entry.text[0] < '0' || entry.text[0] > '9') continue;
                variants[static_cast<std::size_t>(entry.text[0] - '0')].push_back(entry.grid);
                ++found;
            }
            // With no digit entry in the pack the matcher stays null and read_points answers
            // nothing.
            if (found > 0) {
                digit_matcher_ = std::make_unique<DigitMatcher>(variants);
                digit_grid_w_ = pack.header.grid_w;
                digit_grid_h_ = pack.header.grid_h;
                font_matcher_log().info("DigitMatcher: {} variants across 10 digits, grid {}x{}", found,
                                        digit_grid_w_, digit_grid_h_);
            }
        }

        int missing = 0;
        const std::string shown = first_missing(skill_names_, skill_templates_, missing);
        if (missing > 0) font_matcher_log().warning("STPK missing {} skills: {}", missing, shown);

        loaded_ = true;
        font_matcher_log().info("Loaded STPK templates in {:.2f}s: {} skills, {} ranks (font_size={})",
                                seconds_since(start), skill_templates_.size(), rank_templates_.size(),
                                pack_font_size_);
        return true;
    } catch (const std::exception& e) {
        font_matcher_log().error("Failed to load STPK templates: {}", e.what());
        return false;
    }
}

// Blocks forever if pre_initialize is never called. loaded_ may be read only after the wait, since
// the loading thread writes it.
void FontMatcher::calibrate() {
    ready_.wait();
    if (loaded_) {
        font_size_.store(pack_font_size_);
        calibrated_ = true;
        font_matcher_log().info("Calibrated with STPK templates (font_size={})", pack_font_size_);
    } else {
        font_matcher_log().error("STPK templates not loaded — cannot calibrate");
    }
}

std::optional<FontMatch> FontMatcher::match_against_index(const cv::Mat& gray_cell, const WidthIndex& index,
                                                          double threshold) const {
    const auto scan = scan_index(gray_cell, index);
    if (!scan) return std::nullopt;
    return reaching(*scan, threshold, gray_cell, index);
}

// The captured lookup comes first, since it costs one key instead of a correlation per template,
// and it can answer even when the index is empty.
std::optional<FontMatch> FontMatcher::match_skill_name(const cv::Mat& gray_cell) const {
    if (!calibrated_) return std::nullopt;
    if (auto hit = exact_hit(captured_skill_lookup_, gray_cell)) return hit;
    if (skill_width_index_.empty()) return std::nullopt;
    return match_against_index(gray_cell, skill_width_index_, SKILL_THRESHOLD);
}

std::optional<FontMatch> FontMatcher::match_rank(const cv::Mat& gray_cell) const {
    if (!calibrated_) return std::nullopt;
    if (auto hit = exact_hit(captured_rank_lookup_, gray_cell)) return hit;
    if (rank_width_index_.empty()) return std::nullopt;
    return match_against_index(gray_cell, rank_width_index_, RANK_THRESHOLD);
}

// Passes over the captured lookup, so the score comes from a template's correlation and not from
// the fixed 1.0 of an exact hit.
std::optional<FontMatch> FontMatcher::best_skill_match(const cv::Mat& gray_cell) const {
    if (!calibrated_ || skill_width_index_.empty()) return std::nullopt;
    return match_against_index(gray_cell, skill_width_index_, kAnyScore);
}

std::optional<FontMatch> FontMatcher::best_rank_match(const cv::Mat& gray_cell) const {
    if (!calibrated_ || rank_width_index_.empty()) return std::nullopt;
    return match_against_index(gray_cell, rank_width_index_, kAnyScore);
}

std::optional<CellMatch> FontMatcher::match_skill_name_or_best(const cv::Mat& gray_cell) const {
    if (!calibrated_) return std::nullopt;
    if (auto hit = exact_hit(captured_skill_lookup_, gray_cell)) return CellMatch{std::move(*hit), true};
    if (skill_width_index_.empty()) return std::nullopt;
    const auto scan = scan_index(gray_cell, skill_width_index_);
    if (!scan) return std::nullopt;
    // A best of 0.58 misses SKILL_THRESHOLD, is logged as a miss and is then returned by the
    // second call with accepted false; a best of 0.71 returns here with accepted true.
    if (auto match = reaching(*scan, SKILL_THRESHOLD, gray_cell, skill_width_index_))
        return CellMatch{std::move(*match), true};
    if (auto best = reaching(*scan, kAnyScore, gray_cell, skill_width_index_))
        return CellMatch{std::move(*best), false};
    return std::nullopt;
}

// Unlike match_rank, this scans before it looks up the captured pattern, since learning needs the
// best template even for a known cell.
std::optional<FontMatch> FontMatcher::match_and_learn_rank(const cv::Mat& gray_cell) {
    if (!calibrated_) return std::nullopt;
    std::optional<IndexScan> scan;
    if (!rank_width_index_.empty()) scan = scan_index(gray_cell, rank_width_index_);
    const auto best = scan ? reaching(*scan, kAnyScore, gray_cell, rank_width_index_) : std::nullopt;
    // The answer of capture_rank is not used; the lookup below decides. A best of 0.40 whose cut
    // passes the capture check is registered and read back with score 1.0, even if writing the
    // file failed. When the capture is refused, an older key may still hit; otherwise 0.40 falls
    // under RANK_THRESHOLD.
    if (best && !has_captured_rank(best->name)) capture_rank(best->name, gray_cell);
    if (auto hit = exact_hit(captured_rank_lookup_, gray_cell)) return hit;
    if (!scan) return std::nullopt;
    return reaching(*scan, RANK_THRESHOLD, gray_cell, rank_width_index_);
}

// The clone keeps a caller from writing into pixels that the map shares with the index.
cv::Mat FontMatcher::get_skill_template(const std::string& name) const {
    const auto it = skill_templates_.find(name);
    return it == skill_templates_.end() ? cv::Mat() : it->second.clone();
}

std::optional<std::string> FontMatcher::read_points(const cv::Mat& gray_cell,
                                                    const cv::Mat& color_cell) const {
    if (!calibrated_ || !digit_matcher_) return std::nullopt;
    return read_points_with(*digit_matcher_, gray_cell, color_cell);
}

}  // namespace vardant::ocr
