#pragma once
// Scores an observed digit grid against every variant grid of the digits pack:
// score = 6 * sum(min(o, t)) - 2 * sum(t) - sum(o), so shared ink earns,
// template ink the observation lacks costs, and stray observed ink costs.
#include <opencv2/core/mat.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

namespace vardant::ocr {

class DigitMatcher {
public:
    // A digit without variants scores this and never wins.
    static constexpr std::int32_t NO_VARIANT_SCORE = std::numeric_limits<std::int32_t>::min();

    struct Match {
        int digit = -1;  // -1 only when no digit has a variant
        std::int32_t score = NO_VARIANT_SCORE;
        std::array<double, 10> scores{};  // per digit
    };

    // variants[d]: the grids of digit d in pack order, all of one size
    // (CV_8UC1, cells 0 to 15). Logs a warning for each digit without variants.
    explicit DigitMatcher(const std::array<std::vector<cv::Mat>, 10>& variants);

    // The digit with the highest per-digit score; equal scores go to the lower digit.
    Match best_digit(const cv::Mat& grid) const;
    // The highest score over all variants.
    double best_score(const cv::Mat& grid) const;

    int variant_count() const { return static_cast<int>(doubled_sums_.size()); }
    int grid_w() const { return grid_w_; }
    int grid_h() const { return grid_h_; }

private:
    // Calls fn(variant row, score) for every variant, in matrix order.
    template <class Fn>
    void for_each_score(const cv::Mat& grid, Fn&& fn) const;

    int grid_w_ = 0;
    int grid_h_ = 0;
    int cells_ = 0;
    // One row of cells per variant, ordered by digit, then pack order. The
    // scoring pass is fused (min, row sum, subtraction in one loop), so it
    // needs no scratch matrix and the matcher stays read-only while scoring.
    std::vector<std::int16_t> matrix_;
    std::vector<std::int32_t> doubled_sums_;
    std::array<int, 11> digit_start_{};  // first row of each digit; [10] is the end
};

}  // namespace vardant::ocr
