#include "client/ocr/image_match.h"

#include <opencv2/imgproc.hpp>

#include <cstring>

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

TemplateMatch coarse_to_fine_match(const cv::Mat& image, const cv::Mat& templ) {
    constexpr int kScale = 2;
    // Places kept from the half-scale search, best first, each at least a
    // template away from the others.
    constexpr int kCandidates = 4;
    // Full-scale pixels searched around a candidate: the halving moves a place
    // by up to one pixel, the rounding of the sizes by one more.
    constexpr int kMargin = 3;
    // Below this a half-scale template keeps too little of the shape, and the
    // full search costs little anyway.
    constexpr int kMinTemplateSide = 16;
    constexpr int kMinImageArea = 200 * 200;
    if (templ.cols < kMinTemplateSide || templ.rows < kMinTemplateSide / 2 ||
        image.cols * image.rows < kMinImageArea || templ.cols > image.cols || templ.rows > image.rows)
        return best_match(image, templ);

    cv::Mat small_image;
    cv::Mat small_templ;
    cv::resize(image, small_image, cv::Size(image.cols / kScale, image.rows / kScale), 0, 0, cv::INTER_AREA);
    cv::resize(templ, small_templ, cv::Size(templ.cols / kScale, templ.rows / kScale), 0, 0, cv::INTER_AREA);
    cv::Mat coarse;
    cv::matchTemplate(small_image, small_templ, coarse, cv::TM_CCOEFF_NORMED);

    TemplateMatch best;
    for (int i = 0; i < kCandidates; ++i) {
        double score = 0;
        cv::Point at;
        cv::minMaxLoc(coarse, nullptr, &score, nullptr, &at);
        if (!(score > -2.0)) break;  // every place taken
        const cv::Point full(at.x * kScale, at.y * kScale);
        const cv::Rect window = cv::Rect(full.x - kMargin, full.y - kMargin, templ.cols + 2 * kMargin + 1,
                                         templ.rows + 2 * kMargin + 1) &
                                cv::Rect(0, 0, image.cols, image.rows);
        if (window.width >= templ.cols && window.height >= templ.rows) {
            TemplateMatch found = best_match(image(window), templ);
            found.at += window.tl();
            // Ties go to the earlier place in row order, as in the full search.
            const bool earlier =
                found.at.y < best.at.y || (found.at.y == best.at.y && found.at.x < best.at.x);
            if (found.score > best.score || (found.score == best.score && earlier)) best = found;
        }
        const cv::Rect taken = cv::Rect(at.x - small_templ.cols + 1, at.y - small_templ.rows + 1,
                                        2 * small_templ.cols - 1, 2 * small_templ.rows - 1) &
                               cv::Rect(0, 0, coarse.cols, coarse.rows);
        coarse(taken).setTo(-3.0);
    }
    return best;
}

double best_correlation(const cv::Mat& image, const cv::Mat& templ) { return best_match(image, templ).score; }

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return false;
    const std::size_t row_bytes = static_cast<std::size_t>(a.cols) * a.elemSize();
    for (int y = 0; y < a.rows; ++y) {
        if (std::memcmp(a.ptr(y), b.ptr(y), row_bytes) != 0) return false;
    }
    return true;
}

double share_in_hsv(const cv::Mat& color, const HsvRange& range) {
    cv::Mat hsv;
    cv::Mat mask;
    cv::cvtColor(color, hsv, cv::COLOR_BGR2HSV);
    cv::inRange(hsv, range.low, range.high, mask);
    return static_cast<double>(cv::countNonZero(mask)) / static_cast<double>(mask.total());
}

}  // namespace vardant::ocr
