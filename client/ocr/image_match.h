#pragma once
// How the screen reader compares a part of a capture with what it expects: a
// template's best place in it, and the share of its pixels in a colour range.
#include <opencv2/core/mat.hpp>

namespace vardant::ocr {

// A grey copy of a BGR or BGRA image; an empty or grey image as it is.
cv::Mat to_gray(const cv::Mat& image);

struct TemplateMatch {
    double score = -1.0;  // TM_CCOEFF_NORMED
    cv::Point at;         // the template's top-left corner
};
// The highest normalised correlation of the template over the image, which
// must be at least as large as the template.
TemplateMatch best_match(const cv::Mat& image, const cv::Mat& templ);
// Its score alone.
double best_correlation(const cv::Mat& image, const cv::Mat& templ);

// best_match for a large image at a fraction of the cost: the template is
// searched at half scale over the whole image, then the few best places are
// searched again at full scale in a small window each. The answer is always a
// full-scale score at its place, so it is never above best_match's; it is
// best_match's own answer whenever the best place is among the half-scale
// candidates. Small images and templates get the full search.
TemplateMatch coarse_to_fine_match(const cv::Mat& image, const cv::Mat& templ);

// Whether two images have the same size, type and pixels.
bool same_pixels(const cv::Mat& a, const cv::Mat& b);

// Bounds of a colour in OpenCV's 8-bit HSV (hue halved), both included.
struct HsvRange {
    cv::Scalar low;
    cv::Scalar high;
};
// The share (0 to 1) of a BGR image's pixels inside the range.
double share_in_hsv(const cv::Mat& color, const HsvRange& range);

}  // namespace vardant::ocr
