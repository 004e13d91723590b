/*
 * Turns grey text crops into the forms the font matcher works on and measures where the text lies
 * in them. Zeroing and binarizing share BINARY_THRESHOLD, so both keep the same pixels: one with
 * their brightness, the other as 255. The two measuring functions scan the pixels themselves and
 * return nullopt when nothing is bright or dense enough.
 */
#include "client/ocr/font_pixels.h"

#include "client/ocr/font_matcher.h"
#include "client/ocr/glyphs.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vardant::ocr {

cv::Mat zero_background(const cv::Mat& gray) { return extract_text_intensity_gray(gray); }

cv::Mat binarize_text(const cv::Mat& gray) {
    cv::Mat out;
    cv::threshold(gray, out, BINARY_THRESHOLD, 255, cv::THRESH_BINARY);
    return out;
}

std::optional<cv::Rect> tight_crop(const cv::Mat& gray, int margin) {
    // The bounds start inverted, so the first bright pixel sets all four; x1 still at -1
    // afterwards means there was none.
    int x0 = gray.cols, y0 = gray.rows, x1 = -1, y1 = -1;
    for (int y = 0; y < gray.rows; ++y) {
        const auto* row = gray.ptr<std::uint8_t>(y);
        for (int x = 0; x < gray.cols; ++x) {
            if (row[x] <= TIGHT_CROP_LEVEL) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return std::nullopt;
    const int left = std::max(0, x0 - margin);
    const int top = std::max(0, y0 - margin);
    // x1 is inclusive and the rectangle's end is not, hence the + 1. With x0 = 5, x1 = 9, margin 2
    // and 20 columns, left is 3, right 12 and the width 9.
    const int right = std::min(gray.cols, x1 + 1 + margin);
    const int bottom = std::min(gray.rows, y1 + 1 + margin);
    return cv::Rect(left, top, right - left, bottom - top);
}

std::optional<TextExtent> text_extent(const cv::Mat& binary) {
    std::vector<int> counts(static_cast<std::size_t>(binary.cols), 0);
    for (int y = 0; y < binary.rows; ++y) {
        const auto* row = binary.ptr<std::uint8_t>(y);
        for (int x = 0; x < binary.cols; ++x)
            if (row[x] != 0) ++counts[static_cast<std::size_t>(x)];
    }
    std::optional<TextExtent> best;
    long best_sum = -1;
    int run_first = -1;
    int run_last = -1;
    const auto close_run = [&] {
        if (run_first < 0) return;
        long sum = 0;
        for (int x = run_first; x <= run_last; ++x) sum += counts[static_cast<std::size_t>(x)];
        // Strictly greater, so of two runs with equal pixel counts the left one wins. The sum
        // includes sparse columns bridged inside the run.
        if (sum > best_sum) {
            best_sum = sum;
            best = TextExtent{run_first, run_last + 1};
        }
    };
    for (int x = 0; x < binary.cols; ++x) {
        if (counts[static_cast<std::size_t>(x)] < MIN_COL_DENSITY) continue;
        // The difference is one more than the number of sparse columns between, so up to
        // MAX_TEXT_GAP - 1 of them are bridged.
        if (run_first >= 0 && x - run_last > MAX_TEXT_GAP) {
            close_run();
            run_first = -1;
        }
        if (run_first < 0) run_first = x;
        run_last = x;
    }
    // The last run has no later column to close it.
    close_run();
    return best;
}

}  // namespace vardant::ocr
