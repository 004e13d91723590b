/*
 * Scores how alike two texts are and picks the closest of several candidates. The ratio rests on
 * repeatedly finding the longest common block and then searching what lies on either side of it.
 * For "rifle" and "rfle" the blocks are "fle" and "r", so the ratio is 2 * 4 / 9, about 0.89.
 */
#include "client/ocr/similarity.h"

#include "client/ocr/text_utils.h"

#include <vector>

namespace vardant::ocr {
namespace {

struct Block {
    std::size_t a = 0;
    std::size_t b = 0;
    std::size_t size = 0;
};

// The longest common block of a[alo, ahi) and b[blo, bhi); among equal
// lengths the one that starts first in a, then first in b. Scanning ends in
// increasing order and keeping only strictly longer blocks gives exactly that.
Block longest_block(std::u32string_view a, std::size_t alo, std::size_t ahi, std::u32string_view b,
                    std::size_t blo, std::size_t bhi, std::vector<std::size_t>& previous,
                    std::vector<std::size_t>& current) {
    Block best{alo, blo, 0};
    // One extra column, index 0, stays zero, so that k - 1 is valid for the first character of b's
    // range.
    const std::size_t width = bhi - blo + 1;
    previous.assign(width, 0);
    current.assign(width, 0);
    for (std::size_t i = alo; i < ahi; ++i) {
        for (std::size_t j = blo; j < bhi; ++j) {
            const std::size_t k = j - blo + 1;
            // Length of the common run ending at a[i] and b[j]: one more than the run ending one
            // character earlier in both. Two rows are enough, since each row depends only on the
            // one before.
            current[k] = a[i] == b[j] ? previous[k - 1] + 1 : 0;
            if (current[k] > best.size) best = {i + 1 - current[k], j + 1 - current[k], current[k]};
        }
        previous.swap(current);
    }
    return best;
}

// A work list stands in for recursion; the order of the ranges does not matter, because only the
// sum of block sizes is kept. The two row buffers are reused across the searches.
std::size_t matching_characters(std::u32string_view a, std::u32string_view b) {
    std::vector<std::size_t> previous;
    std::vector<std::size_t> current;
    std::size_t total = 0;
    struct Range {
        std::size_t alo, ahi, blo, bhi;
    };
    std::vector<Range> pending{{0, a.size(), 0, b.size()}};
    while (!pending.empty()) {
        const Range r = pending.back();
        pending.pop_back();
        if (r.alo >= r.ahi || r.blo >= r.bhi) continue;
        const Block block = longest_block(a, r.alo, r.ahi, b, r.blo, r.bhi, previous, current);
        if (block.size == 0) continue;
        total += block.size;
        pending.push_back({r.alo, block.a, r.blo, block.b});
        pending.push_back({block.a + block.size, r.ahi, block.b + block.size, r.bhi});
    }
    return total;
}

}  // namespace

double similarity_ratio(std::u32string_view a, std::u32string_view b) {
    const std::size_t total = a.size() + b.size();
    if (total == 0) return 1.0;
    return 2.0 * static_cast<double>(matching_characters(a, b)) / static_cast<double>(total);
}

double text_similarity(std::string_view a, std::string_view b) {
    return similarity_ratio(lower_code_points(a), lower_code_points(b));
}

std::optional<ClosestText> closest_text(std::u32string_view text,
                                        const std::vector<std::u32string>& candidates) {
    std::optional<ClosestText> best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double ratio = similarity_ratio(text, candidates[i]);
        // Strictly greater, so the earliest candidate keeps a tie.
        if (!best || ratio > best->ratio) best = ClosestText{i, ratio};
    }
    return best;
}

}  // namespace vardant::ocr
