#pragma once
// Renders text with FreeType into anti-aliased coverage, for template packs and
// synthetic screen cells of the tests. Our own fixtures only: the game's font
// is not available here, DejaVu Sans stands in for it.
#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace vardant::test {

struct RenderOptions {
    double pen_offset_x = 0.0;    // sub-pixel start of the pen, in pixels
    double letter_spacing = 0.0;  // pixels added after each glyph
    double gamma = 1.0;           // coverage c becomes 255 * (c / 255)^gamma
    double blur_sigma = 0.0;      // Gaussian blur of the coverage; 0: none
};

struct RenderedText {
    cv::Mat coverage;  // CV_8UC1, the whole line: ascender to descender
    cv::Rect ink;      // the box of non-zero coverage; empty for blank text
    int baseline = 0;  // row of the baseline in `coverage`
};

class GlyphRenderer;

// One renderer of the default font for a whole test program.
const GlyphRenderer& shared_renderer();

class GlyphRenderer {
public:
    // The font found at configure time (DejaVu Sans).
    static std::filesystem::path default_font();

    explicit GlyphRenderer(const std::filesystem::path& font = default_font());
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;

    RenderedText render(std::string_view utf8, int pixel_size, const RenderOptions& options = {}) const;
    // "DejaVu Sans" and the like.
    std::string family_name() const;

    // Blends `colour` (BGR) into `background` (BGR, changed in place) through
    // the coverage, its top-left corner at `at`; parts outside are dropped.
    static void composite(cv::Mat& background, const RenderedText& text, cv::Point at,
                          const cv::Scalar& colour);

private:
    struct Face;
    std::unique_ptr<Face> face_;
};

}  // namespace vardant::test
