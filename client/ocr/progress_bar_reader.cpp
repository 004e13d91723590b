/*
 * Measures the filled part of a bar by colour. read_progress converts the crop to HSV, masks the
 * fill colour, reduces the mask to one share of fill pixels per column, and turns the boundary
 * found in those shares into a percentage of the width.
 */
#include "client/ocr/progress_bar_reader.h"

#include "client/core/numbers.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vardant::ocr {

HsvRange ProgressBarReader::fill_range() {
    // cv::inRange includes both limits, so halved hues 70 and 95 still count as fill.
    return {cv::Scalar(FILL_HUE_LOW / 2, FILL_SAT_LOW, FILL_VAL_LOW),
            cv::Scalar(FILL_HUE_HIGH / 2, 255, 255)};
}

cv::Mat ProgressBarReader::create_fill_mask(const cv::Mat& hsv) const {
    const HsvRange fill = fill_range();
    cv::Mat mask;
    cv::inRange(hsv, fill.low, fill.high, mask);
    return mask;
}

double ProgressBarReader::find_fill_boundary(const std::vector<double>& col_profile) const {
    const auto n = col_profile.size();
    if (n == 0) return 0.0;
    auto filled = [](double share) { return share >= COLUMN_THRESHOLD; };
    if (std::all_of(col_profile.begin(), col_profile.end(), filled)) return static_cast<double>(n);
    if (std::none_of(col_profile.begin(), col_profile.end(), filled)) return 0.0;
    long last_filled = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (filled(col_profile[i])) {
            last_filled = static_cast<long>(i);
        } else if (last_filled >= 0) {
            // The first unfilled column after the fill ends the search, so later filled columns
            // are ignored. Its own share adds a fraction: shares 1, 1, 0.15, 0 give 1 + 1 + 0.15 /
            // 0.3 = 2.5 columns, or 62.5 percent of four.
            return static_cast<double>(last_filled) + 1.0 + col_profile[i] / COLUMN_THRESHOLD;
        }
    }
    // Reached when the bar starts with unfilled columns but is filled through to its last one.
    return static_cast<double>(last_filled) + 1.0;
}

double ProgressBarReader::read_progress(const cv::Mat& bar_image) const {
    if (bar_image.empty() || bar_image.cols < 2 || bar_image.rows < 1) return 0.0;
    cv::Mat hsv;
    cv::cvtColor(bar_image, hsv, cv::COLOR_BGR2HSV);
    cv::Mat mask = create_fill_mask(hsv);
    cv::Mat counts;
    // Dividing by 255 makes each fill pixel 1, so the column sums are pixel counts.
    cv::reduce(mask / 255, counts, 0, cv::REDUCE_SUM, CV_32S);
    std::vector<double> shares(static_cast<std::size_t>(mask.cols));
    for (int x = 0; x < mask.cols; ++x) {
        shares[static_cast<std::size_t>(x)] = static_cast<double>(counts.at<int>(0, x)) / mask.rows;
    }
    double percent = find_fill_boundary(shares) / bar_image.cols * 100.0;
    return round_to(std::clamp(percent, 0.0, 100.0), 2);
}

}  // namespace vardant::ocr
