// Glyph primitives and the digit matcher: the edge cases of the digit
// reading steps with crafted grids and packs, and the digits pack that the
// build renders with FreeType.
#include "client/core/logger.h"
#include "client/ocr/digit_matcher.h"
#include "client/ocr/glyphs.h"
#include "client/ocr/stpk.h"
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/log_capture.h"
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/mat_cells.h"
#include "tests/support/ocr/pack_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <numeric>

namespace vardant::test {
namespace {

using ocr::Blob;
using ocr::DigitMatcher;

cv::Mat row_image(const std::vector<int>& values) {
    cv::Mat m(1, static_cast<int>(values.size()), CV_8UC1);
    for (std::size_t i = 0; i < values.size(); ++i) m.at<std::uint8_t>(0, static_cast<int>(i)) = values[i];
    return m;
}

cv::Mat grid(int w, int h, const std::vector<int>& values) {
    cv::Mat m(h, w, CV_8UC1);
    for (int i = 0; i < w * h; ++i) m.at<std::uint8_t>(i / w, i % w) = values[static_cast<std::size_t>(i)];
    return m;
}

// One variant [0, 7, 15] in a 3 x 1 grid: an observed piece [e, 7, 15]
// scores 6 * 22 - 2 * 22 - (22 + e) = 66 - e, so e = 1 gives 65 and e = 2
// gives 64, either side of the split floor.
DigitMatcher crafted_matcher() {
    std::array<std::vector<cv::Mat>, 10> variants;
    for (int d = 0; d < 10; ++d) variants[static_cast<std::size_t>(d)].push_back(grid(3, 1, {0, 7, 15}));
    return DigitMatcher(variants);
}

std::vector<Blob> split(const std::vector<int>& row) {
    const cv::Mat image = row_image(row);
    const DigitMatcher matcher = crafted_matcher();
    return ocr::split_blobs(image, {{0, static_cast<int>(row.size()) - 1}}, 0, 1, matcher, 3, 1);
}

TEST(GlyphSplit, FloorAndCandidateColumns) {
    struct Case {
        const char* name;
        std::vector<int> row;
        std::vector<Blob> expected;
    };
    const std::vector<Case> cases = {
        {"weaker side at 65 splits", {1, 7, 15, 1, 7, 15, 1, 7, 15}, {{0, 2}, {3, 8}}},
        {"weaker side at 64 stays whole", {2, 7, 15, 2, 7, 15, 2, 7, 15}, {{0, 8}}},
        {"exactly 8 columns never split", {1, 7, 15, 1, 1, 1, 7, 15}, {{0, 7}}},
        {"9 columns: x0 + 6 is the last candidate", {1, 7, 15, 1, 1, 1, 1, 7, 15}, {{0, 5}, {6, 8}}},
        // Only a split at x0 + 7 would reach 65; it is never tried.
        {"9 columns: x0 + 7 is not tried", {1, 7, 15, 1, 1, 1, 2, 7, 15}, {{0, 8}}},
        // Depth 3 ends the splitting: 4 pieces, the last one still wide.
        {"depth limit",
         {1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15, 1, 7, 15},
         {{0, 2}, {3, 5}, {6, 8}, {9, 26}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split(c.row), c.expected) << c.name;
    }
}

TEST(GlyphSplit, NoSplitWithoutAPositiveCandidate) {
    // Every candidate scores at or below 0 with a floor of 0: kept whole.
    const cv::Mat image = row_image({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    const DigitMatcher matcher = crafted_matcher();
    EXPECT_EQ(ocr::split_blobs(image, {{0, 9}}, 0, 1, matcher, 3, 1, 0.0), (std::vector<Blob>{{0, 9}}));
}

TEST(GlyphNormalize, PlacesTheInkBottomRight) {
    // A 2 x 2 glyph in a 4 x 3 grid lands in the bottom-right corner.
    const cv::Mat small = grid(5, 3,
                               {0, 0, 0, 0, 0,  //
                                0, 9, 8, 0, 0,  //
                                0, 7, 6, 0, 0});
    EXPECT_EQ(cells(ocr::normalize_blob(small, 0, 4, 0, 3, 4, 3)), (std::vector<int>{0, 0, 0, 0,  //
                                                                                     0, 0, 9, 8,  //
                                                                                     0, 0, 7, 6}));
    // Wider than the grid: the right-hand columns are lost.
    const cv::Mat wide = grid(5, 1, {1, 2, 3, 4, 5});
    EXPECT_EQ(cells(ocr::normalize_blob(wide, 0, 4, 0, 1, 3, 1)), (std::vector<int>{1, 2, 3}));
    // Taller than the grid: only the band's first grid_h rows are looked at.
    const cv::Mat tall = grid(1, 3, {4, 5, 6});
    EXPECT_EQ(cells(ocr::normalize_blob(tall, 0, 0, 0, 3, 1, 2)), (std::vector<int>{4, 5}));
    // No ink, or a range outside the image: all zero.
    EXPECT_EQ(cells(ocr::normalize_blob(small, 3, 4, 0, 3, 2, 2)), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(cells(ocr::normalize_blob(small, 10, 12, 0, 3, 2, 2)), (std::vector<int>{0, 0, 0, 0}));
}

TEST(GlyphBlobs, RunsOfInkInTheBand) {
    const cv::Mat image = grid(8, 3, {0, 0, 0, 0, 0, 0, 0, 9,  //
                                      1, 1, 0, 0, 2, 0, 0, 0,  //
                                      0, 0, 0, 3, 0, 0, 0, 0});
    EXPECT_EQ(ocr::find_blobs_4bit(image, 1, 2), (std::vector<Blob>{{0, 1}, {3, 4}}));
    EXPECT_EQ(ocr::find_blobs_4bit(image, 0, 0), (std::vector<Blob>{{7, 7}}));
    EXPECT_EQ(ocr::find_first_content(image, 2, 7, 1, 2), 3);
    EXPECT_EQ(ocr::find_first_content(image, 5, 6, 1, 2), 7);    // none: to + 1
    EXPECT_EQ(ocr::find_first_content(image, 5, 20, 1, 2), 21);  // past the image
    auto band = ocr::find_text_band(image);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->top, 0);
    EXPECT_EQ(band->bottom, 2);
}

TEST(GlyphIntensity, OrangeWhiteAndBackground) {
    struct Case {
        cv::Vec3b rgb;
        int intensity;
    };
    const Case cases[] = {{{200, 150, 100}, 200},
                          {{180, 170, 175}, 180},
                          {{90, 90, 90}, 0},
                          // Orange needs r - b above 40; white needs max - min below 60.
                          {{160, 140, 120}, 160},
                          {{161, 140, 120}, 161},
                          {{200, 100, 150}, 0}};
    for (const auto& c : cases) {
        cv::Mat cell(1, 1, CV_8UC3, cv::Scalar(c.rgb[2], c.rgb[1], c.rgb[0]));
        EXPECT_EQ(ocr::extract_text_intensity(cell).intensity.at<std::uint8_t>(0, 0), c.intensity)
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    }
    cv::Mat mixed(1, 3, CV_8UC3);
    mixed.at<cv::Vec3b>(0, 0) = {100, 150, 200};  // orange (BGR)
    mixed.at<cv::Vec3b>(0, 1) = {100, 150, 200};
    mixed.at<cv::Vec3b>(0, 2) = {175, 170, 180};  // white
    EXPECT_TRUE(ocr::extract_text_intensity(mixed).is_orange);

    const cv::Mat grey = grid(3, 1, {110, 111, 255});
    EXPECT_EQ(cells(ocr::extract_text_intensity_gray(grey)), (std::vector<int>{0, 111, 255}));
    EXPECT_EQ(cells(ocr::to_4bit(grid(3, 1, {15, 16, 255}))), (std::vector<int>{0, 1, 15}));
}

TEST(DigitMatcherScores, FormulaTiesAndEmptyObservation) {
    std::array<std::vector<cv::Mat>, 10> variants;
    for (int d = 0; d < 10; ++d) {
        // Digit d: one ink cell of value d + 1 at cell d % 4 of a 2 x 2 grid,
        // and a second variant with twice the ink for digit 9.
        std::vector<int> values(4, 0);
        values[static_cast<std::size_t>(d % 4)] = d + 1;
        variants[static_cast<std::size_t>(d)].push_back(grid(2, 2, values));
    }
    variants[9].push_back(grid(2, 2, {10, 10, 0, 0}));
    const DigitMatcher matcher(variants);
    EXPECT_EQ(matcher.variant_count(), 11);

    // All zero: each digit scores -2 * sum(t) of its best variant.
    const auto empty = matcher.best_digit(cv::Mat::zeros(2, 2, CV_8UC1));
    for (int d = 0; d < 9; ++d) EXPECT_EQ(empty.scores[static_cast<std::size_t>(d)], -2 * (d + 1)) << d;
    EXPECT_EQ(empty.scores[9], -20);
    EXPECT_EQ(empty.digit, 0);

    // o = [0, 6, 0, 0]: digit 1 (t = [0, 2, 0, 0]) scores 6*2 - 4 - 6 = 2 and
    // digit 5 (t = [0, 6, 0, 0]) 6*6 - 12 - 6 = 18.
    const auto match = matcher.best_digit(grid(2, 2, {0, 6, 0, 0}));
    EXPECT_EQ(match.scores[1], 2);
    EXPECT_EQ(match.scores[5], 18);
    EXPECT_EQ(match.digit, 5);
    EXPECT_EQ(match.score, 18);
    EXPECT_EQ(matcher.best_score(grid(2, 2, {0, 6, 0, 0})), 18.0);

    // Equal per-digit scores go to the lower digit.
    std::array<std::vector<cv::Mat>, 10> same;
    for (auto& list : same) list.push_back(grid(2, 2, {3, 3, 3, 3}));
    EXPECT_EQ(DigitMatcher(same).best_digit(grid(2, 2, {3, 3, 3, 3})).digit, 0);
}

TEST(DigitMatcherScores, DigitWithoutVariantsNeverWins) {
    log::init(true);
    LogCapture log;
    std::array<std::vector<cv::Mat>, 10> variants;
    for (int d = 0; d < 10; ++d) {
        if (d != 3) variants[static_cast<std::size_t>(d)].push_back(grid(2, 1, {1, 0}));
    }
    const DigitMatcher matcher(variants);
    EXPECT_TRUE(log.contains("[Vardant.FontMatcher] DigitMatcher: no variants for digit 3"));
    const auto match = matcher.best_digit(grid(2, 1, {15, 15}));
    EXPECT_EQ(match.scores[3], DigitMatcher::NO_VARIANT_SCORE);
    EXPECT_NE(match.digit, 3);
    // With no variants at all no digit is found.
    const auto none = DigitMatcher({}).best_digit(grid(2, 1, {15, 15}));
    EXPECT_EQ(none.digit, -1);
}

// The digits pack the build renders: 40 variants, and digits rendered at
// pen offsets between the variants' are still read back.
class BuiltDigits : public ::testing::Test {
protected:
    static std::array<std::vector<cv::Mat>, 10> load() {
        std::array<std::vector<cv::Mat>, 10> variants;
        for (const auto& entry : ocr::read_stpk(ocr_pack("digits.stpk")).entries) {
            if (entry.text.size() == 1 && entry.text[0] >= '0' && entry.text[0] <= '9') {
                variants[static_cast<std::size_t>(entry.text[0] - '0')].push_back(entry.grid);
            }
        }
        return variants;
    }
};

TEST_F(BuiltDigits, MatcherHoldsFortyVariants) {
    const DigitMatcher matcher(load());
    EXPECT_EQ(matcher.variant_count(), 40);
    EXPECT_EQ(matcher.grid_w(), 8);
    EXPECT_EQ(matcher.grid_h(), 12);
}

TEST_F(BuiltDigits, RendersReadBackAtOtherPenOffsets) {
    const DigitMatcher matcher(load());
    const GlyphRenderer renderer;
    for (double offset : {0.1, 0.6, 0.9}) {
        for (char d = '0'; d <= '9'; ++d) {
            RenderOptions options;
            options.pen_offset_x = offset;
            const cv::Mat observed =
                observe_grid(render_cell(renderer, std::string(1, d), 13, options), 8, 12);
            EXPECT_EQ(matcher.best_digit(observed).digit, d - '0') << "offset " << offset;
        }
    }
}

TEST_F(BuiltDigits, TouchingDigitsAreSplitAndRead) {
    const DigitMatcher matcher(load());
    const GlyphRenderer renderer;
    RenderOptions options;
    options.letter_spacing = -1.5;  // the glyphs' ink runs together
    const cv::Mat cell = render_cell(renderer, "4072", 13, options);
    const cv::Mat image4 = ocr::to_4bit(ocr::extract_text_intensity(cell).intensity);
    const auto band = ocr::find_text_band(image4);
    ASSERT_TRUE(band);
    const auto blobs = ocr::find_blobs_4bit(image4, band->top, band->bottom);
    ASSERT_LT(blobs.size(), 4u) << "the digits should touch for this test to mean anything";
    const auto pieces = ocr::split_blobs(image4, blobs, band->top, band->height(), matcher, 8, 12);
    std::string read;
    for (const auto& piece : pieces) {
        const cv::Mat g = ocr::normalize_blob(image4, piece.x0, piece.x1, band->top, band->height(), 8, 12);
        read += static_cast<char>('0' + matcher.best_digit(g).digit);
    }
    EXPECT_EQ(read, "4072");
}

}  // namespace
}  // namespace vardant::test
