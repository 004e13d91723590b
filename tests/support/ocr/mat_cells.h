#pragma once
// Small views of test images that several screen-reading tests compare.
#include <opencv2/core/mat.hpp>

#include <vector>

namespace vardant::test {

// The cells of a one-channel 8-bit image, row by row.
std::vector<int> cells(const cv::Mat& m);

// A BGR image in grey, as the readers receive it.
cv::Mat gray_of(const cv::Mat& color);

}  // namespace vardant::test
