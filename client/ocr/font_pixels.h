#pragma once
// Pixel steps shared by the font matcher's matching and capturing.
#include <opencv2/core/mat.hpp>

namespace vardant::ocr {

// Values at or below BINARY_THRESHOLD become background (0); the rest stay.
cv::Mat zero_background(const cv::Mat& gray);
// Values above BINARY_THRESHOLD become 255, the rest 0.
cv::Mat binarize_text(const cv::Mat& gray);

}  // namespace vardant::ocr
