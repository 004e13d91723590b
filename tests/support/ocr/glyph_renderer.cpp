/*
 * Turns a line of UTF-8 text into an 8-bit coverage image with FreeType and blends such coverage
 * into BGR images. `render` holds the face's lock from setting the size to the end, because size,
 * transform and glyph slot are state of the shared face. It measures, draws, applies gamma and
 * blur, and takes the ink box last, so the box includes what the blur spread. `composite` works on
 * the finished coverage and needs neither face nor lock.
 */
#include "tests/support/ocr/glyph_renderer.h"

#include "client/ocr/text_utils.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace vardant::test {

// The face goes before its library, since FT_Done_FreeType also destroys the faces that belong to
// it. The null defaults let the destructor clean up after a constructor that threw half-way.
struct GlyphRenderer::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // A face is not safe to use from two threads at once.
    std::mutex mutex;
    ~Face() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

std::filesystem::path GlyphRenderer::default_font() { return VARDANT_DEFAULT_TEST_FONT; }

GlyphRenderer::GlyphRenderer(const std::filesystem::path& font) : face_(std::make_unique<Face>()) {
    if (FT_Init_FreeType(&face_->library) != 0) throw std::runtime_error("FreeType failed to start");
    if (FT_New_Face(face_->library, font.c_str(), 0, &face_->face) != 0) {
        throw std::runtime_error("Cannot load the font " + font.string());
    }
}

// Defined here, where `Face` is complete: unique_ptr cannot delete an incomplete type.
GlyphRenderer::~GlyphRenderer() = default;

std::string GlyphRenderer::family_name() const {
    const char* family = face_->face->family_name;
    // FreeType leaves the name null when the font has none, and a std::string must not be built
    // from null.
    return family ? family : "";
}

RenderedText GlyphRenderer::render(std::string_view utf8, int pixel_size,
                                   const RenderOptions& options) const {
    std::lock_guard lock(face_->mutex);
    FT_Face face = face_->face;
    // Width 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        throw std::runtime_error("Cannot set the pixel size " + std::to_string(pixel_size));
    }
    const std::u32string text = ocr::to_code_points(utf8);
    // Metrics are in 1/64 pixel and are rounded up, so 769 gives (769 + 63) >> 6 = 13 rows.
    // FreeType's descender is negative below the baseline, hence the sign change.
    const int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descender = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int margin = 2;

    // The line is laid out twice: once to size the canvas, once to draw.
    auto layout = [&](auto&& draw) {
        // The pen also counts 1/64 pixels. Offset 0.25 gives (0.25 + 2) * 64 = 144: whole pixel 2,
        // and a remainder of 16 that shifts the outline before it is rasterised.
        long pen = std::lround((options.pen_offset_x + margin) * 64.0);
        for (char32_t c : text) {
            FT_Vector delta{pen & 63, 0};
            FT_Set_Transform(face, nullptr, &delta);
            // Hinting would snap outlines to the pixel grid and spoil the sub-pixel shift. A glyph
            // that fails to load is skipped and the pen stays put.
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) continue;
            draw(face->glyph, static_cast<int>(pen >> 6));
            pen += face->glyph->advance.x + std::lround(options.letter_spacing * 64.0);
        }
        // The transform stays on the face, so it is reset for later loads.
        FT_Set_Transform(face, nullptr, nullptr);
        return static_cast<int>((pen + 63) >> 6);
    };
    int right = 0;
    const int pen_end = layout([&](FT_GlyphSlot glyph, int x) {
        // Ink can reach past the pen's final position, so the canvas takes the larger of the two.
        right = std::max(right, x + glyph->bitmap_left + static_cast<int>(glyph->bitmap.width));
    });

    RenderedText out;
    out.baseline = ascender + margin;
    out.coverage =
        cv::Mat::zeros(ascender + descender + 2 * margin, std::max(pen_end, right) + margin, CV_8UC1);
    layout([&](FT_GlyphSlot glyph, int x) {
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // `bitmap_top` counts upwards from the baseline while rows count downwards: baseline
            // 15 and top 10 put the first bitmap row at y = 5.
            const int y = out.baseline - glyph->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= out.coverage.rows) continue;
            for (unsigned col = 0; col < bitmap.width; ++col) {
                const int cx = x + glyph->bitmap_left + static_cast<int>(col);
                if (cx < 0 || cx >= out.coverage.cols) continue;
                auto& cell = out.coverage.at<std::uint8_t>(y, cx);
                const int value = bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + col];
                // Neighbouring glyphs may overlap; their coverage adds up and stops at 255 instead
                // of wrapping.
                cell = static_cast<std::uint8_t>(std::min(255, cell + value));
            }
        }
    });

    // One table entry per coverage value. Gamma 2 maps 128 to 64, while 0 and 255 keep their
    // values for a positive gamma.
    if (options.gamma != 1.0) {
        cv::Mat lut(1, 256, CV_8UC1);
        for (int i = 0; i < 256; ++i) {
            lut.at<std::uint8_t>(i) =
                cv::saturate_cast<std::uint8_t>(255.0 * std::pow(i / 255.0, options.gamma));
        }
        cv::LUT(out.coverage, lut, out.coverage);
    }
    // The zero size lets OpenCV derive the kernel from sigma.
    if (options.blur_sigma > 0)
        cv::GaussianBlur(out.coverage, out.coverage, cv::Size(0, 0), options.blur_sigma);

    std::vector<cv::Point> ink;
    cv::findNonZero(out.coverage, ink);
    if (!ink.empty()) out.ink = cv::boundingRect(ink);
    return out;
}

void GlyphRenderer::composite(cv::Mat& background, const RenderedText& text, cv::Point at,
                              const cv::Scalar& colour) {
    for (int y = 0; y < text.coverage.rows; ++y) {
        const int by = at.y + y;
        if (by < 0 || by >= background.rows) continue;
        for (int x = 0; x < text.coverage.cols; ++x) {
            const int bx = at.x + x;
            if (bx < 0 || bx >= background.cols) continue;
            const double alpha = text.coverage.at<std::uint8_t>(y, x) / 255.0;
            if (alpha == 0) continue;
            auto& px = background.at<cv::Vec3b>(by, bx);
            for (int c = 0; c < 3; ++c) {
                // Coverage 128 of white over a background of 28 gives 28 * 127/255 + 128, about
                // 142.
                px[c] = cv::saturate_cast<std::uint8_t>(px[c] * (1.0 - alpha) + colour[c] * alpha);
            }
        }
    }
}

// Built on the first call; C++ makes that initialisation thread-safe, and the face's mutex covers
// concurrent renders.
const GlyphRenderer& shared_renderer() {
    static const GlyphRenderer instance;
    return instance;
}

}  // namespace vardant::test
