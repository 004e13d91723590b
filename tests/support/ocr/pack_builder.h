#pragma once
// Template packs of our own for tests and benchmarks, rendered with FreeType:
// digit grids made exactly the way an observation is made, and text bitmaps.
#include "tests/support/ocr/glyph_renderer.h"
#include "tests/support/ocr/stpk_writer.h"

#include <opencv2/core/mat.hpp>

#include <string>
#include <vector>

namespace vardant::test {

// The screen's text background, RGB(22, 24, 28), as BGR.
inline const cv::Scalar kTextBackground(28, 24, 22);
inline const cv::Scalar kWhiteText(255, 255, 255);

// `text` in white on the text background: the colour cell a capture shows.
cv::Mat render_cell(const GlyphRenderer& renderer, const std::string& text, int pixel_size,
                    const RenderOptions& options = {});

// A cell through intensity, /16 and normalisation over its whole ink: the
// grid the digit reader compares. All zero when the cell has no ink.
cv::Mat observe_grid(const cv::Mat& cell, int grid_w, int grid_h);

// Ten digits, `variants` each at pen offsets 0, 1/variants, 2/variants, ...
StpkWriter build_digit_pack(const GlyphRenderer& renderer, int pixel_size, int grid_w, int grid_h,
                            int variants);

// One entry per text: the coverage at pen offset 0 cut to its ink box, the
// content size that box, the grids empty.
StpkWriter build_text_pack(const GlyphRenderer& renderer, const std::vector<std::string>& texts,
                           int pixel_size);

}  // namespace vardant::test
