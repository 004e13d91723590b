/*
 * Flattens a one-channel 8-bit image into a list of ints and converts BGR to grey, so that tests
 * can compare plain values.
 */
#include "tests/support/ocr/mat_cells.h"

#include <opencv2/imgproc.hpp>

#include <cstdint>

namespace vardant::test {

std::vector<int> cells(const cv::Mat& m) {
    std::vector<int> out;
    for (int y = 0; y < m.rows; ++y) {
        for (int x = 0; x < m.cols; ++x) out.push_back(m.at<std::uint8_t>(y, x));
    }
    return out;
}

cv::Mat gray_of(const cv::Mat& color) {
    cv::Mat gray;
    cv::cvtColor(color, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

}  // namespace vardant::test
