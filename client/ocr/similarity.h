#pragma once
// The Ratcliff/Obershelp ratio 2M / T of two texts: M counts the characters
// of the matching blocks (the longest common block, then recursively the
// parts to its left and right), T the characters of both texts. No character
// is treated as noise.
#include <string>
#include <string_view>

namespace vardant::ocr {

// Over code points as given; two empty texts have ratio 1.
double similarity_ratio(std::u32string_view a, std::u32string_view b);
// Over the lower-cased code points of two UTF-8 texts.
double text_similarity(std::string_view a, std::string_view b);

}  // namespace vardant::ocr
