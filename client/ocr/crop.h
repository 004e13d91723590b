#pragma once
// The one way the screen reader cuts a part out of an image. Each edge is
// clamped to [0, size], a negative start never wraps around to the far side,
// and an inverted rectangle gives an empty image, so a rectangle that reaches
// past the picture yields the part that lies inside it.
#include <opencv2/core/mat.hpp>

namespace vardant::ocr {

// Columns [x0, x1) of rows [y0, y1). The result shares the image's pixels.
cv::Mat crop_edges(const cv::Mat& image, long long x0, long long y0, long long x1, long long y1);

// The rectangle (x, y, width, height).
cv::Mat crop_rect(const cv::Mat& image, long long x, long long y, long long width, long long height);

// True when the rectangle is not empty and lies wholly inside the image, so
// that a cut of it is the whole rectangle.
bool lies_inside(const cv::Rect& rect, const cv::Mat& image);

}  // namespace vardant::ocr
