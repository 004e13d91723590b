/*
 * Scores an 8-bit digit grid against stored variants of the digits 0 to 9. The constructor
 * flattens the variants, digit by digit, into one matrix and notes where each digit begins. One
 * shared loop then scores the observed grid against every variant, and the two public queries
 * reduce those scores to the best digit or the best score.
 */
#include "client/ocr/digit_matcher.h"

#include "client/core/logger.h"

#include <algorithm>
#include <stdexcept>

namespace vardant::ocr {
namespace {

void check_grid(const cv::Mat& grid, int w, int h) {
    if (grid.type() != CV_8UC1 || grid.cols != w || grid.rows != h) {
        throw std::invalid_argument("DigitMatcher: a grid must be " + std::to_string(w) + "x" +
                                    std::to_string(h) + " 8-bit cells, got " + std::to_string(grid.cols) +
                                    "x" + std::to_string(grid.rows));
    }
}

}  // namespace

DigitMatcher::DigitMatcher(const std::array<std::vector<cv::Mat>, 10>& variants) {
    // The first variant found sets the grid size, and all others must match it or the constructor
    // throws.
    for (const auto& list : variants) {
        if (!list.empty()) {
            grid_w_ = list.front().cols;
            grid_h_ = list.front().rows;
            break;
        }
    }
    cells_ = grid_w_ * grid_h_;
    for (int digit = 0; digit < 10; ++digit) {
        // Digit d owns the variants from its start up to the next digit's start. With 2, 0 and 3
        // variants for the first three digits, the starts are 0, 2, 2 and then 5.
        digit_start_[static_cast<std::size_t>(digit)] = variant_count();
        const auto& list = variants[static_cast<std::size_t>(digit)];
        if (list.empty())
            log::get_logger("FontMatcher").warning("DigitMatcher: no variants for digit {}", digit);
        for (const cv::Mat& grid : list) {
            check_grid(grid, grid_w_, grid_h_);
            std::int32_t sum = 0;
            for (int y = 0; y < grid_h_; ++y) {
                const auto* row = grid.ptr<std::uint8_t>(y);
                for (int x = 0; x < grid_w_; ++x) {
                    matrix_.push_back(row[x]);
                    sum += row[x];
                }
            }
            doubled_sums_.push_back(2 * sum);
        }
    }
    // The closing entry gives digit 9 an end like the others.
    digit_start_[10] = variant_count();
}

// Calls fn with each variant's index and score, in ascending index order, which best_digit()
// relies on. Without variants fn is not called and the grid is not checked.
template <class Fn>
void DigitMatcher::for_each_score(const cv::Mat& grid, Fn&& fn) const {
    if (doubled_sums_.empty()) return;
    check_grid(grid, grid_w_, grid_h_);
    // The observation as one contiguous row (a grid view may have a stride);
    // digit grids are small, so it lives on the stack.
    constexpr int kStackCells = 1024;
    std::int16_t stack[kStackCells];
    std::vector<std::int16_t> heap;
    std::int16_t* observed = stack;
    if (cells_ > kStackCells) {
        heap.resize(static_cast<std::size_t>(cells_));
        observed = heap.data();
    }
    std::int32_t observed_sum = 0;
    for (int y = 0; y < grid_h_; ++y) {
        const auto* row = grid.ptr<std::uint8_t>(y);
        for (int x = 0; x < grid_w_; ++x) {
            observed[y * grid_w_ + x] = row[x];
            observed_sum += row[x];
        }
    }
    const std::int16_t* t = matrix_.data();
    for (std::size_t v = 0; v < doubled_sums_.size(); ++v, t += cells_) {
        std::int32_t overlap = 0;
        for (int c = 0; c < cells_; ++c) overlap += std::min(observed[c], t[c]);
        // Equals 3 × overlap, minus 2 × the variant's ink missing from the grid, minus the grid's
        // extra ink. If both sums are 1000, a perfect match scores 6000 - 2000 - 1000 = 3000, and
        // no overlap at all scores -3000.
        fn(v, 6 * overlap - doubled_sums_[v] - observed_sum);
    }
}

DigitMatcher::Match DigitMatcher::best_digit(const cv::Mat& grid) const {
    std::array<std::int32_t, 10> best;
    best.fill(NO_VARIANT_SCORE);
    int digit = 0;
    for_each_score(grid, [&](std::size_t v, std::int32_t score) {
        while (static_cast<int>(v) >= digit_start_[static_cast<std::size_t>(digit) + 1]) ++digit;
        best[static_cast<std::size_t>(digit)] = std::max(best[static_cast<std::size_t>(digit)], score);
    });
    Match match;
    for (int d = 0; d < 10; ++d) {
        const auto i = static_cast<std::size_t>(d);
        match.scores[i] = best[i];
        // A digit without variants keeps the placeholder score and must not win. If no digit has
        // any, the match keeps its initial digit and score.
        const bool has_variants = digit_start_[i] < digit_start_[i + 1];
        // Strictly greater: on equal scores the lower digit stays.
        if (has_variants && (match.digit < 0 || best[i] > match.score)) {
            match.digit = d;
            match.score = best[i];
        }
    }
    return match;
}

// Returns NO_VARIANT_SCORE when there are no variants.
double DigitMatcher::best_score(const cv::Mat& grid) const {
    std::int32_t best = NO_VARIANT_SCORE;
    for_each_score(grid, [&](std::size_t, std::int32_t score) { best = std::max(best, score); });
    return best;
}

}  // namespace vardant::ocr
