#include "client/ocr/image_match.h"

#include <opencv2/imgproc.hpp>

namespace vardant::ocr {

cv::Mat to_gray(const cv::Mat& image) {
    if (image.empty() || image.channels() == 1) return image;
    cv::Mat gray;
    cv::cvtColor(image, gray, image.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    return gray;
}

TemplateMatch best_match(const cv::Mat& image, const cv::Mat& templ) {
    cv::Mat result;
    cv::matchTemplate(image, templ, result, cv::TM_CCOEFF_NORMED);
    TemplateMatch match;
    cv::minMaxLoc(result, nullptr, &match.score, nullptr, &match.at);
    return match;
}

double best_correlation(const cv::Mat& image, const cv::Mat& templ) { return best_match(image, templ).score; }

double share_in_hsv(const cv::Mat& color, const HsvRange& range) {
    cv::Mat hsv;
    cv::Mat mask;
    cv::cvtColor(color, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, range.low, range.high, mask);
    return static_cast<double>(cv::countNonZero(mask)) / static_cast<double>(mask.total());
}

}  // namespace vardant::ocr
