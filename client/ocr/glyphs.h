#pragma once
// Glyph primitives of the font matcher: a text cell is reduced to a 4-bit
// lightness image, cut into column runs ("blobs"), wide runs are split where
// two digits touch, and each blob is placed unscaled into the digit grid.
#include <opencv2/core/mat.hpp>

#include <optional>
#include <vector>

namespace vardant::ocr {

class DigitMatcher;

inline constexpr int ORANGE_MIN_R = 120;
inline constexpr int ORANGE_MIN_DIFF = 40;
inline constexpr int WHITE_MIN_BRIGHTNESS = 100;
inline constexpr int WHITE_TEXT_MAX_SATURATION = 60;
inline constexpr int BINARY_THRESHOLD = 110;
inline constexpr int MAX_BLOB_WIDTH = 8;
inline constexpr int MAX_SPLIT_DEPTH = 3;
inline constexpr int MIN_SPLIT_MARGIN = 3;
inline constexpr double SPLIT_SCORE_FLOOR = 65.0;

struct TextIntensity {
    cv::Mat intensity;  // CV_8UC1: 0 background, else the text pixel's brightness
    bool is_orange = false;
};

// An inclusive column range of a 4-bit image.
struct Blob {
    int x0 = 0;
    int x1 = 0;
    friend bool operator==(const Blob&, const Blob&) = default;
};

// First and last rows holding a non-zero cell.
struct TextBand {
    int top = 0;
    int bottom = 0;
    int height() const { return bottom - top + 1; }
};

// Orange text keeps its red channel, white text its brightest channel, every
// other pixel becomes 0. Colour cells are BGR.
TextIntensity extract_text_intensity(const cv::Mat& cell);
// Grey values at or below BINARY_THRESHOLD become 0.
cv::Mat extract_text_intensity_gray(const cv::Mat& cell);
// Intensity divided by 16, rounded down: cells 0 to 15.
cv::Mat to_4bit(const cv::Mat& intensity);
std::optional<TextBand> find_text_band(const cv::Mat& image4);

std::vector<Blob> find_blobs_4bit(const cv::Mat& image4, int text_top, int text_bot);
// The blob's ink box placed in a grid_h x grid_w grid against its bottom and
// right edges; what does not fit is cut at the right and at the bottom.
cv::Mat normalize_blob(const cv::Mat& image4, int x0, int x1, int text_top, int text_h, int grid_w,
                       int grid_h);
// The first column in [from, min(to, last column)] with ink in the band, else to + 1.
int find_first_content(const cv::Mat& image4, int from, int to, int text_top, int text_bot);
double best_norm_score(const cv::Mat& image4, int x0, int x1, int text_top, int text_h,
                       const DigitMatcher& matcher, int grid_w, int grid_h);
// Splits blobs wider than MAX_BLOB_WIDTH where both pieces score at least
// `floor`, recursively to MAX_SPLIT_DEPTH.
std::vector<Blob> split_blobs(const cv::Mat& image4, const std::vector<Blob>& blobs, int text_top, int text_h,
                              const DigitMatcher& matcher, int grid_w, int grid_h,
                              double floor = SPLIT_SCORE_FLOOR);

}  // namespace vardant::ocr
