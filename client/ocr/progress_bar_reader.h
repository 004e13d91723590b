#pragma once
// Measures how far a teal progress bar of the Skills window is filled.
#include "client/ocr/image_match.h"

#include <opencv2/core/mat.hpp>

#include <vector>

namespace vardant::ocr {

class ProgressBarReader {
public:
    // Hue limits in degrees; OpenCV's 8-bit hue is half of it (70 to 95).
    static constexpr int FILL_HUE_LOW = 140;
    static constexpr int FILL_HUE_HIGH = 190;
    static constexpr int FILL_SAT_LOW = 50;
    static constexpr int FILL_VAL_LOW = 80;
    // The fill colour; the detector also recognises the panel by this teal.
    static HsvRange fill_range();
    // Share of fill pixels from which a column counts as filled.
    static constexpr double COLUMN_THRESHOLD = 0.3;

    // 0.00 to 100.00, two decimals. An empty crop, or one narrower than 2 or
    // lower than 1 pixel, reads 0.0.
    double read_progress(const cv::Mat& bar_image) const;
    // 255 where a pixel of the HSV image has the fill colour.
    cv::Mat create_fill_mask(const cv::Mat& hsv) const;
    // Fill width in columns, fractional inside a partly filled column.
    double find_fill_boundary(const std::vector<double>& col_profile) const;
};

}  // namespace vardant::ocr
