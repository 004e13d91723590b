#pragma once
// Reads a whole number from a text cell: the 4-bit lightness image is cut
// into glyph blobs, touching glyphs are split, each blob is scored against
// the digit templates, and the 0/9 and 5/6 confusions are settled by shape.
#include <opencv2/core/mat.hpp>

#include <optional>
#include <string>

namespace vardant::ocr {

class DigitMatcher;

inline constexpr int MAX_DIGITS = 6;
inline constexpr double ZERO_NINE_MAX_MARGIN = 30;
inline constexpr double FIVE_SIX_MAX_MARGIN = 30;

// The digits as text, left to right (leading zeros kept), or nothing. `color`
// may be empty; when it has three channels it is the same pixels as `gray`
// in BGR and tells the game's white and orange text from the background.
std::optional<std::string> read_points_with(const DigitMatcher& matcher, const cv::Mat& gray,
                                            const cv::Mat& color);

}  // namespace vardant::ocr
