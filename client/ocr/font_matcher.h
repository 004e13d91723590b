#pragma once
// Recognises the text of the Skills window's cells: skill names and rank
// names against the 8-bit templates of the packs, and numbers through the
// digit reader. It learns from the game itself: cells it has read are saved
// as captured templates whose exact pixel pattern answers at once later.
//
// Threads: pre_initialize() runs on "font-init" and writes everything, then
// raises the ready signal; the scanning thread uses the matcher only after
// calibrate() has waited for that signal. font_size() may be read from any
// thread.
#include "client/ocr/digit_matcher.h"
#include "client/ocr/glyphs.h"  // BINARY_THRESHOLD

#include <opencv2/core/mat.hpp>

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vardant::ocr {

inline constexpr double SKILL_THRESHOLD = 0.65;
inline constexpr double RANK_THRESHOLD = 0.65;
inline constexpr double CAPTURE_MIN_SCORE = 0.95;
inline constexpr int MIN_COL_DENSITY = 2;
inline constexpr int MAX_TEXT_GAP = 8;
inline constexpr int TIGHT_CROP_LEVEL = 30;

// Relative to the working folder.
inline constexpr const char* CAPTURED_TEMPLATES_DIR = "./data/captured_templates";

struct FontMatch {
    std::string name;
    double score = 0.0;
    friend bool operator==(const FontMatch&, const FontMatch&) = default;
};

// A cell's match in one pass over a pack: the exact hit of a captured
// template, else the best template whatever its score.
struct CellMatch {
    FontMatch match;
    // An exact hit, or a best at or above the threshold: what match_* answers.
    bool accepted = false;
};

struct FontMatcherFolders {
    std::filesystem::path stpk_dir;            // "skill_names.stpk", "skill_ranks.stpk", "digits.stpk"
    std::filesystem::path captured_templates;  // "skills", "ranks", "digits" below it
    // The package's "assets/stpk" and the working folder's captured templates.
    static FontMatcherFolders defaults();
};

// Columns [x0, x1) of the text run with the most ink in a two-level image.
struct TextExtent {
    int x0 = 0;
    int x1 = 0;
    int width() const { return x1 - x0; }
};

class FontMatcher {
public:
    FontMatcher(std::vector<std::string> skill_names, std::vector<std::string> rank_names,
                FontMatcherFolders folders = FontMatcherFolders::defaults());

    // Loads the packs and the captured templates; raises the ready signal at
    // its end whatever happened.
    void pre_initialize();
    // Waits without limit for the ready signal.
    void calibrate();

    bool calibrated() const { return calibrated_; }
    int font_size() const { return font_size_.load(); }

    std::optional<FontMatch> match_skill_name(const cv::Mat& gray_cell) const;
    std::optional<FontMatch> match_rank(const cv::Mat& gray_cell) const;
    std::optional<FontMatch> best_skill_match(const cv::Mat& gray_cell) const;
    std::optional<FontMatch> best_rank_match(const cv::Mat& gray_cell) const;
    // match_skill_name, and best_skill_match where it misses, over one pass;
    // a miss is logged as match_skill_name logs it.
    std::optional<CellMatch> match_skill_name_or_best(const cv::Mat& gray_cell) const;
    // The rank of a cell over one pass: its best rank template is learnt at
    // once (captured) when that rank has no captured template yet, so that
    // the exact lookup then reads this very cell as that rank; else the best
    // when it reaches RANK_THRESHOLD. Throws as capture_rank throws.
    std::optional<FontMatch> match_and_learn_rank(const cv::Mat& gray_cell);
    // Empty when the name has no template.
    cv::Mat get_skill_template(const std::string& name) const;

    // Throw std::filesystem::filesystem_error when the folder cannot be created.
    bool capture_skill(const std::string& name, const cv::Mat& gray_cell);
    bool capture_rank(const std::string& name, const cv::Mat& gray_cell);
    bool has_captured_rank(const std::string& name) const;

    int captured_skill_count() const;
    int captured_rank_count() const;
    int captured_digit_count() const;

    // The digits of a number cell, or nothing; `color` may be empty.
    std::optional<std::string> read_points(const cv::Mat& gray_cell, const cv::Mat& color_cell = {}) const;

    // Steps, open to tests.
    using WidthIndex = std::vector<std::pair<int, std::vector<std::pair<std::string, cv::Mat>>>>;
    bool load_stpk_templates();
    void load_captured_templates();
    std::optional<FontMatch> match_against_index(const cv::Mat& gray_cell, const WidthIndex& index,
                                                 double threshold) const;

private:
    std::vector<std::string> skill_names_;
    std::vector<std::string> rank_names_;
    FontMatcherFolders folders_;

    std::map<std::string, cv::Mat, std::less<>> skill_templates_;
    std::map<std::string, cv::Mat, std::less<>> rank_templates_;
    WidthIndex skill_width_index_;
    WidthIndex rank_width_index_;
    std::unique_ptr<DigitMatcher> digit_matcher_;
    int digit_grid_w_ = 0;
    int digit_grid_h_ = 0;
    std::unordered_map<std::string, std::string> captured_skill_lookup_;
    std::unordered_map<std::string, std::string> captured_rank_lookup_;
    bool loaded_ = false;
    int pack_font_size_ = 0;
    std::atomic<int> font_size_{0};
    bool calibrated_ = false;

    std::promise<void> ready_promise_;
    std::shared_future<void> ready_;
};

// Helpers shared with tests and tools.
std::optional<cv::Rect> tight_crop(const cv::Mat& gray, int margin = 0);
std::optional<TextExtent> text_extent(const cv::Mat& binary);
// Height and width (2 bytes each, big-endian) and the pixels of the
// thresholded image cut to its ink widened by 1; nothing without ink.
std::optional<std::string> exact_lookup_key(const cv::Mat& gray);
// The file name of a captured template ("First Aid" → "First_Aid.png"), or
// nothing when the name must never become a file.
std::optional<std::string> captured_file_name(const std::string& name);

}  // namespace vardant::ocr
