/*
 * Measures a rendered capture against the limits of the panel test and lists what would make a
 * scene borderline by accident. The raw figures come from measure_bands and best_template_score;
 * panel_detectable turns them into a yes or no, while scene_problems demands a margin inside the
 * band limits and adds layout checks on the rows. Both begin with panel_place, so a scene without
 * a panel is neither detectable nor refused. The band limits are written out in both functions and
 * must change together.
 */
#include "tests/support/ocr/scene_file.h"

#include "client/core/numbers.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vardant::test {
namespace {

// The row's ink, for the layout checks.
cv::Rect ink_of(const std::string& text, const RenderOptions& options) {
    static const GlyphRenderer renderer;
    return renderer.render(text, 13, options).ink;
}

void check_ratio(std::vector<std::string>& problems, const std::set<std::string>& on_limit, const char* name,
                 double value, std::optional<double> low, std::optional<double> high) {
    // A declared name silences both sides, however far off the value is. Otherwise the range
    // narrows: title_band's 0.01 to 0.25 accepts only 0.012 to 0.2.
    if (on_limit.count(name)) return;
    // At least 20 % inside each limit: above 1.2 × a lower, below 0.8 × an upper one.
    if ((low && value < *low * 1.2) || (high && value > *high * 0.8)) {
        problems.push_back(std::string(name) + " ratio " + format_fixed(value, 4) +
                           " lies within 20 % of its limit; declare it in \"on_limit\" if meant");
    }
}

}  // namespace

std::optional<BandRatios> measure_bands(const cv::Mat& capture, const cv::Rect& panel) {
    // Clipping to the capture changes a panel that sticks out, so the comparison catches it; the
    // cv::Range cuts below would throw on rows or columns outside the image.
    if ((panel & cv::Rect(0, 0, capture.cols, capture.rows)) != panel || panel.empty()) return std::nullopt;
    const int x = panel.x, y = panel.y, w = panel.width, h = panel.height;
    // Fractions of the panel height become half-open row ranges, truncated to whole pixels: with h
    // = 400, rows(0.02, 0.08) runs from y + 8 up to y + 32.
    const auto rows = [&](double from, double to) {
        return std::make_pair(y + static_cast<int>(h * from), y + static_cast<int>(h * to));
    };
    cv::Mat gray;
    cv::cvtColor(capture, gray, cv::COLOR_BGR2GRAY);
    const auto share = [](const cv::Mat& region, auto test) {
        const int total = region.rows * region.cols;
        return total == 0 ? 0.0 : static_cast<double>(cv::countNonZero(test(region))) / total;
    };
    BandRatios out;
    auto [t0, t1] = rows(0.02, 0.08);
    out.title_bright =
        share(gray(cv::Range(t0, t1), cv::Range(x, x + w)), [](const cv::Mat& m) { return m > 180; });
    auto [h0, h1] = rows(0.08, 0.13);
    out.header_bright = share(gray(cv::Range(h0, h1), cv::Range(x + static_cast<int>(w * 0.22), x + w)),
                              [](const cv::Mat& m) { return m > 150; });
    auto [b0, b1] = rows(0.15, 0.8);
    out.body_dark =
        share(gray(cv::Range(b0, b1), cv::Range(x, x + w)), [](const cv::Mat& m) { return m < 80; });
    cv::Mat hsv;
    // Only the right 48 % of the body is searched for cyan. 8-bit hue in OpenCV is half the angle,
    // so 70 to 95 below means 140 to 190 degrees.
    cv::cvtColor(capture(cv::Range(b0, b1), cv::Range(x + static_cast<int>(w * 0.52), x + w)), hsv,
                 cv::COLOR_BGR2HSV);
    out.cyan = share(hsv, [](const cv::Mat& m) {
        cv::Mat mask;
        cv::inRange(m, cv::Scalar(70, 50, 80), cv::Scalar(95, 255, 255), mask);
        return mask;
    });
    return out;
}

double best_template_score(const cv::Mat& capture, const cv::Mat& gray_template) {
    cv::Mat gray;
    cv::cvtColor(capture, gray, cv::COLOR_BGR2GRAY);
    // An empty template, or one as wide or as high as the capture, scores 0.0, which
    // panel_detectable takes as not found.
    if (gray_template.empty() || gray_template.cols >= gray.cols || gray_template.rows >= gray.rows)
        return 0.0;
    cv::Mat result;
    cv::matchTemplate(gray, gray_template, result, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::minMaxLoc(result, nullptr, &best);
    return best;
}

bool panel_detectable(const PanelScene& scene, const cv::Mat& capture, const cv::Mat& title_template) {
    const auto place = panel_place(scene);
    if (!place) return false;
    const cv::Rect& b = place->bounds;
    // These bounds are already cut at the capture's edge, so a panel hanging over it can fail here
    // by size alone.
    if (b.width < 350 || b.width > 1200 || b.height < 250 || b.height > 900) return false;
    const double score = best_template_score(capture, title_template);
    if (score < 0.7) return false;
    // The bands decide only for scores from 0.7 to just below 0.9.
    if (score >= 0.9) return true;
    const auto bands = measure_bands(capture, b);
    return bands && bands->title_bright > 0.01 && bands->title_bright < 0.25 && bands->header_bright > 0.02 &&
           bands->header_bright < 0.4 && bands->body_dark >= 0.6 && bands->cyan >= 0.005;
}

std::vector<std::string> scene_problems(const SceneDescription& description, const cv::Mat& capture,
                                        const cv::Mat& title_template) {
    std::vector<std::string> problems;
    const PanelScene& scene = description.scene;
    const auto place = panel_place(scene);
    if (!place) return problems;
    if (const auto bands = measure_bands(capture, place->bounds)) {
        const auto& limits = description.on_limit;
        check_ratio(problems, limits, "title_band", bands->title_bright, 0.01, 0.25);
        check_ratio(problems, limits, "header_band", bands->header_bright, 0.02, 0.40);
        check_ratio(problems, limits, "body_dark", bands->body_dark, 0.6, std::nullopt);
        check_ratio(problems, limits, "cyan", bands->cyan, 0.005, std::nullopt);
    }
    // A noisy title has to land where the bands decide, with 0.02 to spare at each end.
    if (scene.title_noise > 0 && !description.on_limit.count("title_score")) {
        const double score = best_template_score(capture, title_template);
        if (score <= 0.72 || score >= 0.88)
            problems.push_back("noisy title scores " + format_fixed(score, 3) + ", not inside 0.72-0.88");
    }
    for (const auto& row : scene.rows) {
        if (row.name.empty()) continue;
        const cv::Rect name = ink_of(row.name, scene.text);
        // The name is taken to start at panel column 204, and the trimmed columns start at 440: a
        // name 235 wide reaches 439 and passes, 236 is refused.
        if (204 + name.width >= 440)
            problems.push_back("\"" + row.name + "\" reaches the trimmed name columns");
        if (const int gap = widest_text_gap(row.name, scene.text);
            gap > 8 && !description.on_limit.count("name_gap"))
            problems.push_back("\"" + row.name + "\" falls apart into runs of text " + std::to_string(gap) +
                               " columns apart");
        if (row.points.size() > kMaxPointsDigits && !description.on_limit.count("max_digits"))
            problems.push_back("points \"" + row.points + "\" hold more than 6 digits");
        RenderOptions digits = scene.text;
        digits.letter_spacing += row.points_letter_spacing;
        // The digits are taken to end at column 866, so wider ink moves their left edge towards
        // kPointsBarX0.
        if (866 - ink_of(row.points, digits).width < kPointsBarX0)
            problems.push_back("points \"" + row.points + "\" leave the points column");
    }
    if (scene.rows.size() > 12) problems.push_back("more than 12 rows");
    return problems;
}

}  // namespace vardant::test
