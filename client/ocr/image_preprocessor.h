#pragma once
// Turns colour crops of the game's interface into grey or two-level images and
// cuts a table crop into row and column strips.
#include <opencv2/core/mat.hpp>

#include <utility>
#include <vector>

namespace vardant::ocr {

class ImagePreprocessor {
public:
    // Gaussian adaptive threshold (11 x 11, constant 2) after grey and a
    // bicubic resize to trunc(size * scale_factor).
    cv::Mat preprocess_for_ocr(const cv::Mat& image, double scale_factor = 2.0) const;
    // Grey and resize as above, then a fixed threshold: above 120 is 255.
    cv::Mat preprocess_light_text_dark_bg(const cv::Mat& image, double scale_factor = 2.0) const;
    // The fixed threshold at the input's size; a grey image is used as it is.
    cv::Mat preprocess_for_template_matching(const cv::Mat& image) const;
    // Whole strips of `row_height` rows (at least 1), top to bottom; a shorter
    // remainder at the bottom is dropped.
    std::vector<cv::Mat> extract_rows(const cv::Mat& table_image, int row_height) const;
    // Columns [start, end) of every range, in the order of the ranges.
    std::vector<cv::Mat> extract_columns(const cv::Mat& row_image,
                                         const std::vector<std::pair<int, int>>& col_ranges) const;
};

}  // namespace vardant::ocr
