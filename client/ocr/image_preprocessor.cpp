/*
 * Prepares colour crops for text reading and template matching, and cuts tables into strips. The
 * two scaling methods share the grey and resize step and differ in the threshold: one adapts to
 * the neighbourhood, the other is fixed. Strips are taken through crop_edges, and no method keeps
 * state between calls.
 */
#include "client/ocr/image_preprocessor.h"

#include "client/ocr/crop.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>
#include <string>

namespace vardant::ocr {
namespace {

constexpr double kFixedThreshold = 120;

cv::Mat grey_scaled(const cv::Mat& image, double scale_factor) {
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    // Only a factor of exactly 1.0 skips the resize.
    if (scale_factor == 1.0) return grey;
    // Sizes are cut toward zero, never rounded.
    cv::Size size(static_cast<int>(grey.cols * scale_factor), static_cast<int>(grey.rows * scale_factor));
    cv::Mat resized;
    // The explicit size makes the two zero scale arguments unused. A side of 15 at factor 1.5
    // becomes 22.
    cv::resize(grey, resized, size, 0, 0, cv::INTER_CUBIC);
    return resized;
}

cv::Mat fixed_threshold(const cv::Mat& grey) {
    cv::Mat out;
    cv::threshold(grey, out, kFixedThreshold, 255, cv::THRESH_BINARY);
    return out;
}

}  // namespace

cv::Mat ImagePreprocessor::preprocess_for_ocr(const cv::Mat& image, double scale_factor) const {
    cv::Mat out;
    // Each pixel is compared with the weighted mean of its surroundings minus 2, so a perfectly
    // flat area comes out as 255, whatever its brightness.
    cv::adaptiveThreshold(grey_scaled(image, scale_factor), out, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C,
                          cv::THRESH_BINARY, 11, 2);
    return out;
}

cv::Mat ImagePreprocessor::preprocess_light_text_dark_bg(const cv::Mat& image, double scale_factor) const {
    return fixed_threshold(grey_scaled(image, scale_factor));
}

cv::Mat ImagePreprocessor::preprocess_for_template_matching(const cv::Mat& image) const {
    if (image.channels() != 3) return fixed_threshold(image);
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    return fixed_threshold(grey);
}

std::vector<cv::Mat> ImagePreprocessor::extract_rows(const cv::Mat& table_image, int row_height) const {
    // A height of 0 would never advance the loop below.
    if (row_height < 1) throw std::invalid_argument("extract_rows: row height " + std::to_string(row_height));
    std::vector<cv::Mat> rows;
    // 100 rows at height 30 give strips from 0, 30 and 60; the last 10 rows are dropped.
    for (int top = 0; top + row_height <= table_image.rows; top += row_height) {
        rows.push_back(crop_edges(table_image, 0, top, table_image.cols, top + row_height));
    }
    return rows;
}

std::vector<cv::Mat> ImagePreprocessor::extract_columns(
    const cv::Mat& row_image, const std::vector<std::pair<int, int>>& col_ranges) const {
    std::vector<cv::Mat> columns;
    columns.reserve(col_ranges.size());
    // One strip is added per range, so a strip's index is also its range's index.
    for (const auto& [start, end] : col_ranges) {
        columns.push_back(crop_edges(row_image, start, 0, end, row_image.rows));
    }
    return columns;
}

}  // namespace vardant::ocr
