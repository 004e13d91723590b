// Reading whole numbers from rendered points cells with the digits pack the
// build renders, at pen offsets and spacings the pack never saw.
#include "client/core/logger.h"
#include "client/ocr/digit_matcher.h"
#include "client/ocr/points_reader.h"
#include "client/ocr/stpk.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/mat_cells.h"
#include "tests/support/ocr/pack_builder.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <map>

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

// Hand-made 3 x 5 digit grids: '#' is a full cell (15). With o the observed
// grid and t a variant, score = 6 * sum(min(o, t)) - 2 * sum(t) - sum(o), so
// every figure below can be checked by counting cells.
cv::Mat shape_grid(const std::string& rows) {
    cv::Mat grid = cv::Mat::zeros(5, 3, CV_8UC1);
    int y = 0, x = 0;
    for (const char c : rows) {
        if (c == '/') {
            ++y;
            x = 0;
            continue;
        }
        if (c == '#') grid.at<std::uint8_t>(y, x) = 15;
        ++x;
    }
    return grid;
}

// Digits without a shape get one cell at (1, 1): a poor variant for the shapes used here.
DigitMatcher shape_matcher(const std::map<int, std::string>& shapes) {
    std::array<std::vector<cv::Mat>, 10> variants;
    for (int d = 0; d < 10; ++d) {
        const auto it = shapes.find(d);
        variants[static_cast<std::size_t>(d)].push_back(shape_grid(it != shapes.end() ? it->second : "/.#"));
    }
    return DigitMatcher(variants);
}

// The glyphs drawn one pixel per cell at full brightness, row 2 down, one
// empty column between them, on a black grey cell.
cv::Mat glyph_cell(const std::vector<std::string>& glyphs) {
    cv::Mat cell = cv::Mat::zeros(9, 2 + 4 * static_cast<int>(glyphs.size()) + 1, CV_8UC1);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const cv::Mat grid = shape_grid(glyphs[i]);
        const cv::Mat ink = grid * 17;
        ink.copyTo(cell(cv::Rect(2 + 4 * static_cast<int>(i), 2, 3, 5)));
    }
    return cell;
}

// A 0 whose middle row is solid: 12 cells. Against "0" (12 cells, 11 shared)
// it scores 6*165 - 360 - 180 = 450.
const std::string kBridged = "###/#.#/###/..#/###";
const std::string kZero = "###/#.#/#.#/#.#/###";

TEST(FontPointsCrafted, ZeroNineAndFiveSixOverrides) {
    log::init(true);
    struct Case {
        const char* what;
        std::map<int, std::string> shapes;
        std::string glyph;
        std::string expected;
        const char* override_line;
    };
    const Case cases[] = {
        // 9 = 10 cells inside the glyph: 900 - 300 - 180 = 420, margin 30.
        {"bridged 0 within the margin",
         {{0, kZero}, {9, "###/#.#/###/..#/..#"}},
         kBridged,
         "9",
         "0→9 override: x2-4 margin=30.0 bridge at row 2"},
        // 9 = those 10 cells and one more: 390, margin 60.
        {"bridged 0 beyond the margin", {{0, kZero}, {9, "###/###/###/..#/..#"}}, kBridged, "0", nullptr},
        // The plain 0 scores 540; 9 = it plus one cell: 510, margin 30, but no solid row.
        {"0 without a bridge", {{0, kZero}, {9, "###/#.#/###/#.#/###"}}, kZero, "0", nullptr},
        // Four rows high, so the grid's top row stays empty. 5 = the glyph:
        // 360; 6 = it plus one cell: 330, margin 30.
        {"5 with an empty top row",
         {{5, "/###/#../###/..#"}, {6, "#../###/#../###/..#"}},
         "###/#../###/..#",
         "6",
         "5→6 override: x2-4 margin=30.0 top_sum=0"},
        // 6 = the glyph plus two cells: 300, margin 60.
        {"5 beyond the margin",
         {{5, "/###/#../###/..#"}, {6, "##./###/#../###/..#"}},
         "###/#../###/..#",
         "5",
         nullptr},
        // Five rows high: 495 against 465, margin 30, but the top row holds ink.
        {"5 with ink in the top row",
         {{5, "###/#../###/..#/###"}, {6, "###/#../###/#.#/###"}},
         "###/#../###/..#/###",
         "5",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DigitMatcher matcher = shape_matcher(c.shapes);
        LogCapture logs;
        EXPECT_EQ(ocr::read_points_with(matcher, glyph_cell({c.glyph}), cv::Mat()), c.expected);
        if (c.override_line) {
            EXPECT_TRUE(logs.contains(std::string("[Vardant.FontMatcher] ") + c.override_line));
        } else {
            EXPECT_FALSE(logs.find_containing("override:"));
        }
    }
}

TEST(FontPointsCrafted, ExactInfoLine) {
    log::init(true);
    const DigitMatcher matcher = shape_matcher({{0, kZero}, {9, "###/#.#/###/..#/..#"}});
    LogCapture logs;
    EXPECT_EQ(ocr::read_points_with(matcher, glyph_cell({kBridged, kBridged}), cv::Mat()), "99");
    const std::string blob_scores = "[450,-210,-210,-210,-210,-210,-210,-210,-210,420]";
    EXPECT_TRUE(
        logs.contains("[Vardant.FontMatcher] read_points_4bit: initBlobs=2 [x2-4w3 x6-8w3] textH=5 "
                      "top=2 WHITE | blobs=2 x2-4w3->9@420" +
                      blob_scores + " x6-8w3->9@420" + blob_scores + " → 99"))
        << ::testing::PrintToString(logs.lines());
}

TEST(FontPointsCrafted, SixBlobsAreReadSevenAreNot) {
    log::init(true);
    const DigitMatcher matcher = shape_matcher({{0, kZero}});
    LogCapture logs;
    EXPECT_EQ(ocr::read_points_with(matcher, glyph_cell(std::vector<std::string>(6, kZero)), cv::Mat()),
              "000000");
    EXPECT_EQ(ocr::read_points_with(matcher, glyph_cell(std::vector<std::string>(7, kZero)), cv::Mat()),
              std::nullopt);
    EXPECT_TRUE(logs.contains("[Vardant.FontMatcher] read_points_4bit: too many blobs (7), rejecting"));
}

}  // namespace
}  // namespace vardant::test
