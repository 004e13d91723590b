#pragma once
// The Ratcliff/Obershelp ratio 2M / T of two texts: M counts the characters
// of the matching blocks (the longest common block, then recursively the
// parts to its left and right), T the characters of both texts. No character
// is treated as noise.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::ocr {

// Over code points as given; two empty texts have ratio 1.
double similarity_ratio(std::u32string_view a, std::u32string_view b);
// Over the lower-cased code points of two UTF-8 texts.
double text_similarity(std::string_view a, std::string_view b);

struct ClosestText {
    std::size_t index = 0;
    double ratio = 0.0;
};
// The first of `candidates` with the highest ratio to `text`; nothing when
// there are no candidates.
std::optional<ClosestText> closest_text(std::u32string_view text,
                                        const std::vector<std::u32string>& candidates);

}  // namespace vardant::ocr
