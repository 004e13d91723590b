/*
 * Builds template packs from rendered text. A digit gets both a grid, made by sending a coloured
 * cell through the client's own intensity, band, blob and normalising steps, and a bitmap cut
 * straight from the coverage. Text packs carry bitmaps without grids.
 */
#include "tests/support/ocr/pack_builder.h"

#include "client/ocr/glyphs.h"

namespace vardant::test {

cv::Mat render_cell(const GlyphRenderer& renderer, const std::string& text, int pixel_size,
                    const RenderOptions& options) {
    const RenderedText rendered = renderer.render(text, pixel_size, options);
    cv::Mat cell(rendered.coverage.rows, rendered.coverage.cols, CV_8UC3, kTextBackground);
    GlyphRenderer::composite(cell, rendered, {0, 0}, kWhiteText);
    return cell;
}

// The steps depend on one another: the band comes from the 4-bit image, the blobs from the band.
// Without a band there is nothing to normalise, so the grid stays zero.
cv::Mat observe_grid(const cv::Mat& cell, int grid_w, int grid_h) {
    const cv::Mat image4 = ocr::to_4bit(ocr::extract_text_intensity(cell).intensity);
    const auto band = ocr::find_text_band(image4);
    if (!band) return cv::Mat::zeros(grid_h, grid_w, CV_8UC1);
    const auto blobs = ocr::find_blobs_4bit(image4, band->top, band->bottom);
    // The span runs from the first blob's left edge to the last blob's right edge, so ink in
    // several pieces is scaled as one, gaps included.
    return ocr::normalize_blob(image4, blobs.front().x0, blobs.back().x1, band->top, band->height(), grid_w,
                               grid_h);
}

StpkWriter build_digit_pack(const GlyphRenderer& renderer, int pixel_size, int grid_w, int grid_h,
                            int variants) {
    StpkWriter pack;
    pack.grid_w = static_cast<std::uint16_t>(grid_w);
    pack.grid_h = static_cast<std::uint16_t>(grid_h);
    pack.font_size = static_cast<std::uint16_t>(pixel_size);
    pack.right_align = true;
    pack.font_name = renderer.family_name();
    for (char digit = '0'; digit <= '9'; ++digit) {
        for (int v = 0; v < variants; ++v) {
            RenderOptions options;
            // The cast keeps the division from truncating to 0: four variants start at 0, 0.25,
            // 0.5 and 0.75 pixel.
            options.pen_offset_x = static_cast<double>(v) / variants;
            const RenderedText rendered = renderer.render(std::string(1, digit), pixel_size, options);
            StpkWriterEntry entry;
            entry.text = std::string(1, digit);
            // `render_cell` renders again with the same options, so grid and bitmap show the same
            // sub-pixel position.
            entry.grid = observe_grid(render_cell(renderer, entry.text, pixel_size, options), grid_w, grid_h);
            // The clone gives the entry its own compact pixels instead of a view that keeps the
            // whole line alive.
            entry.bitmap = rendered.coverage(rendered.ink).clone();
            entry.content_w = rendered.ink.width;
            entry.content_h = rendered.ink.height;
            pack.entries.push_back(std::move(entry));
        }
    }
    return pack;
}

StpkWriter build_text_pack(const GlyphRenderer& renderer, const std::vector<std::string>& texts,
                           int pixel_size) {
    StpkWriter pack;
    pack.font_size = static_cast<std::uint16_t>(pixel_size);
    pack.font_name = renderer.family_name();
    for (const auto& text : texts) {
        const RenderedText rendered = renderer.render(text, pixel_size);
        StpkWriterEntry entry;
        entry.text = text;
        // Blank text keeps its entry, with no bitmap and size 0 x 0, so entries stay in step with
        // `texts`.
        if (!rendered.ink.empty()) entry.bitmap = rendered.coverage(rendered.ink).clone();
        entry.content_w = rendered.ink.width;
        entry.content_h = rendered.ink.height;
        pack.entries.push_back(std::move(entry));
    }
    return pack;
}

}  // namespace vardant::test
