/*
 * Cuts rectangles out of images by clamping their edges first, so that the range cut never leaves
 * the picture. The cut is a view on the same pixels, not a copy.
 */
#include "client/ocr/crop.h"

#include <algorithm>

namespace vardant::ocr {

cv::Mat crop_edges(const cv::Mat& image, long long x0, long long y0, long long x1, long long y1) {
    // Clamped before narrowing to int, so huge values cannot wrap. On a 100-pixel-wide image,
    // columns -5 to 20 become 0 to 20.
    auto clamp = [](long long v, int size) { return static_cast<int>(std::clamp<long long>(v, 0, size)); };
    int left = clamp(x0, image.cols);
    int right = clamp(x1, image.cols);
    int top = clamp(y0, image.rows);
    int bottom = clamp(y1, image.rows);
    if (right <= left || bottom <= top) return cv::Mat();
    return image(cv::Range(top, bottom), cv::Range(left, right));
}

cv::Mat crop_rect(const cv::Mat& image, long long x, long long y, long long width, long long height) {
    return crop_edges(image, x, y, x + width, y + height);
}

bool lies_inside(const cv::Rect& rect, const cv::Mat& image) {
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
           rect.x + rect.width <= image.cols && rect.y + rect.height <= image.rows;
}

}  // namespace vardant::ocr
