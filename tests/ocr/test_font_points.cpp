// Reading whole numbers from rendered points cells with the digits pack the
// build renders, at pen offsets and spacings the pack never saw.
#include "client/core/logger.h"
#include "client/ocr/digit_matcher.h"
#include "client/ocr/points_reader.h"
#include "client/ocr/stpk.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/pack_builder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace vardant::test {
namespace {

using ocr::DigitMatcher;

DigitMatcher built_digits() {
    std::array<std::vector<cv::Mat>, 10> variants;
    for (const auto& entry : ocr::read_stpk(ocr_pack("digits.stpk")).entries) {
        if (entry.text.size() == 1 && entry.text[0] >= '0' && entry.text[0] <= '9')
            variants[static_cast<std::size_t>(entry.text[0] - '0')].push_back(entry.grid);
    }
    return DigitMatcher(variants);
}

// `text` on the panel's dark ground with a margin, as a points cell shows it.
cv::Mat points_cell(const std::string& text, const cv::Scalar& colour, const RenderOptions& options) {
    static const GlyphRenderer renderer;
    const RenderedText rendered = renderer.render(text, 13, options);
    cv::Mat cell(rendered.coverage.rows + 4, rendered.coverage.cols + 8, CV_8UC3, cv::Scalar(28, 24, 22));
    GlyphRenderer::composite(cell, rendered, {4, 2}, colour);
    return cell;
}

cv::Mat gray_of(const cv::Mat& color) {
    cv::Mat gray;
    cv::cvtColor(color, gray, cv::COLOR_BGR2GRAY);
    return gray;
}

TEST(FontPoints, RenderedCellsReadBack) {
    log::init(true);
    const DigitMatcher matcher = built_digits();
    const cv::Scalar white(225, 225, 225);
    const cv::Scalar orange(40, 150, 255);
    struct Case {
        const char* text;
        cv::Scalar colour;
        double offset;
        double spacing;
        std::optional<std::string> expected;
        const char* tone;
    };
    const Case cases[] = {
        {"6256", white, 0.25, 0, "6256", "WHITE"},
        {"6256", white, 0.75, 0, "6256", "WHITE"},
        {"1234", orange, 0.5, 0, "1234", "ORANGE"},
        {"0123", white, 0.25, 0, "0123", "WHITE"},
        {"0", white, 0.5, 0, "0", "WHITE"},
        {"4072", white, 0.25, -1, "4072", "WHITE"},  // touching glyphs are split
        {"123456", white, 0.5, 1, "123456", "WHITE"},
        {"1234567", white, 0.5, 1, std::nullopt, nullptr},  // more than six blobs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RenderOptions options;
        options.pen_offset_x = c.offset;
        options.letter_spacing = c.spacing;
        const cv::Mat cell = points_cell(c.text, c.colour, options);
        LogCapture logs;
        EXPECT_EQ(ocr::read_points_with(matcher, gray_of(cell), cell), c.expected);
        if (c.tone) {
            const auto line = logs.find_containing("[Vardant.FontMatcher] read_points_4bit: initBlobs=");
            ASSERT_TRUE(line);
            const std::string text = logs.lines()[*line];
            EXPECT_NE(text.find(std::string(" ") + c.tone + " | blobs="), std::string::npos) << text;
            EXPECT_TRUE(text.ends_with(std::string(" → ") + *c.expected)) << text;
        } else {
            EXPECT_TRUE(
                logs.contains("[Vardant.FontMatcher] read_points_4bit: too many blobs (7), rejecting"));
        }
    }
}

TEST(FontPoints, CellsWithoutDigits) {
    log::init(true);
    const DigitMatcher matcher = built_digits();
    const cv::Mat blank(14, 30, CV_8UC3, cv::Scalar(28, 24, 22));
    LogCapture logs;
    EXPECT_EQ(ocr::read_points_with(matcher, gray_of(blank), blank), std::nullopt);
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] read_points_4bit: no content in 14x30 cell"));
    logs.clear();
    const cv::Mat thin = points_cell("12", cv::Scalar(225, 225, 225), {})(cv::Rect(0, 5, 20, 3)).clone();
    EXPECT_EQ(ocr::read_points_with(matcher, gray_of(thin), thin), std::nullopt);
    EXPECT_TRUE(logs.lines().empty());
    // Without a colour cell the grey one is read on its own.
    const cv::Mat cell = points_cell("905", cv::Scalar(225, 225, 225), {});
    EXPECT_EQ(ocr::read_points_with(matcher, gray_of(cell), cv::Mat()), "905");
}

}  // namespace
}  // namespace vardant::test
