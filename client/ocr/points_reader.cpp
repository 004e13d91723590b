/*
 * Turns one text cell into a string of digits. The cell passes through an intensity image, its
 * 4-bit form, the text band, blobs and split blobs, and each final blob becomes a grid that the
 * matcher scores. Two passes then overrule close 0 and 5 results by looking at the grid, before
 * the digits are joined. The band and the blob positions all refer to the same 4-bit image. A tiny
 * cell, no band, no blobs or too many blobs end the read with nullopt.
 */
#include "client/ocr/points_reader.h"
#include "client/ocr/ocr_log.h"

#include "client/core/logger.h"
#include "client/ocr/digit_matcher.h"
#include "client/ocr/glyphs.h"

#include <fmt/format.h>

namespace vardant::ocr {
namespace {

// Keeps the grid for the shape tests and all ten scores for the margins, so the override passes
// need not ask the matcher again.
struct Classified {
    Blob blob;
    cv::Mat grid;
    int digit = -1;
    double score = 0;
    std::array<double, 10> scores{};
};

// Inclusive bounds of the inked cells; all four stay -1 when the grid has no ink.
struct InkBox {
    int col_l = -1, col_r = -1, row_t = -1, row_b = -1;
};

InkBox ink_box(const cv::Mat& grid) {
    InkBox box;
    for (int y = 0; y < grid.rows; ++y) {
        for (int x = 0; x < grid.cols; ++x) {
            if (grid.at<std::uint8_t>(y, x) == 0) continue;
            if (box.row_t < 0) box.row_t = y;
            // Rows are visited from top to bottom, so the last assignment leaves the lowest inked
            // row.
            box.row_b = y;
            if (box.col_l < 0 || x < box.col_l) box.col_l = x;
            box.col_r = std::max(box.col_r, x);
        }
    }
    return box;
}

// A 0 whose middle third holds a row of solid ink across its width is a 9.
std::optional<int> nine_bridge_row(const cv::Mat& grid) {
    const InkBox box = ink_box(grid);
    if (box.row_t < 0) return std::nullopt;
    const int ch = box.row_b - box.row_t + 1;
    // A box narrower than 3 columns has no room for a hollow between two strokes, so a solid row
    // there would prove nothing.
    if (box.col_r - box.col_l + 1 < 3 || ch < 5) return std::nullopt;
    // Both ends are included: ink 12 rows high is searched at offsets 4 to 8 from its top, away
    // from the closed top and bottom of a 0.
    for (int y = box.row_t + ch / 3; y <= box.row_t + 2 * ch / 3; ++y) {
        bool solid = true;
        for (int x = box.col_l; x <= box.col_r && solid; ++x) solid = grid.at<std::uint8_t>(y, x) != 0;
        if (solid) return y;
    }
    return std::nullopt;
}

// x1 is the last column of the blob, not one past it, hence the + 1 in the width.
std::string blob_span(const Blob& b) { return fmt::format("x{}-{}w{}", b.x0, b.x1, b.x1 - b.x0 + 1); }

}  // namespace

std::optional<std::string> read_points_with(const DigitMatcher& matcher, const cv::Mat& gray,
                                            const cv::Mat& color) {
    if (gray.rows < 4 || gray.cols < 4) return std::nullopt;
    TextIntensity text;
    if (!color.empty() && color.channels() == 3) {
        text = extract_text_intensity(color);
    } else {
        text.intensity = extract_text_intensity_gray(gray);
    }
    const cv::Mat image4 = to_4bit(text.intensity);
    const auto band = find_text_band(image4);
    if (!band) {
        font_matcher_log().debug("read_points_4bit: no content in {}x{} cell", image4.rows, image4.cols);
        return std::nullopt;
    }
    const std::vector<Blob> initial = find_blobs_4bit(image4, band->top, band->bottom);
    if (initial.empty()) {
        font_matcher_log().debug("read_points_4bit: no blobs in {}x{} cell", image4.rows, image4.cols);
        return std::nullopt;
    }
    const int gw = matcher.grid_w();
    const int gh = matcher.grid_h();
    const std::vector<Blob> blobs =
        split_blobs(image4, initial, band->top, band->height(), matcher, gw, gh, SPLIT_SCORE_FLOOR);
    // Counted after splitting, because one blob of touching glyphs may hold several digits. A
    // longer result is rejected whole, not cut to the limit.
    if (static_cast<int>(blobs.size()) > MAX_DIGITS) {
        font_matcher_log().debug("read_points_4bit: too many blobs ({}), rejecting", blobs.size());
        return std::nullopt;
    }

    std::vector<Classified> read;
    for (const Blob& blob : blobs) {
        Classified c{blob, normalize_blob(image4, blob.x0, blob.x1, band->top, band->height(), gw, gh)};
        const auto match = matcher.best_digit(c.grid);
        c.digit = match.digit;
        c.score = match.score;
        c.scores = match.scores;
        read.push_back(std::move(c));
    }
    for (Classified& c : read) {
        if (c.digit != 0) continue;
        // The lead of the 0 over the 9. Scores of 80 and 60 give 20, within the limit of 30, so
        // the shape decides; 80 and 45 give 35 and the 0 stands.
        const double margin = c.scores[0] - c.scores[9];
        if (margin > ZERO_NINE_MAX_MARGIN) continue;
        if (const auto row = nine_bridge_row(c.grid)) {
            c.digit = 9;
            c.score = c.scores[9];
            font_matcher_log().debug("0→9 override: x{}-{} margin={:.1f} bridge at row {}", c.blob.x0,
                                     c.blob.x1, margin, *row);
        }
    }
    for (Classified& c : read) {
        if (c.digit != 5) continue;
        const double margin = c.scores[5] - c.scores[6];
        if (margin > FIVE_SIX_MAX_MARGIN) continue;
        int top_sum = 0;
        for (int x = 0; x < c.grid.cols; ++x) top_sum += c.grid.at<std::uint8_t>(0, x);
        // A close 5 turns into a 6 only when the first grid row is blank; a single inked cell
        // there keeps the 5.
        if (top_sum == 0) {
            c.digit = 6;
            c.score = c.scores[6];
            font_matcher_log().debug("5→6 override: x{}-{} margin={:.1f} top_sum={}", c.blob.x0, c.blob.x1,
                                     margin, top_sum);
        }
    }

    std::string digits;
    std::string first_cut;
    // The spans before and after splitting share one log line, so a split shows as a wide span
    // replaced by narrower ones.
    for (const Blob& b : initial) first_cut += (first_cut.empty() ? "" : " ") + blob_span(b);
    std::string finals;
    for (const Classified& c : read) {
        digits += static_cast<char>('0' + std::max(0, c.digit));
        std::string scores;
        for (const double s : c.scores) scores += (scores.empty() ? "" : ",") + fmt::format("{:.0f}", s);
        finals += fmt::format(" {}->{}@{:.0f}[{}]", blob_span(c.blob), c.digit, c.score, scores);
    }
    font_matcher_log().info("read_points_4bit: initBlobs={} [{}] textH={} top={} {} | blobs={}{} → {}",
                            initial.size(), first_cut, band->height(), band->top,
                            text.is_orange ? "ORANGE" : "WHITE", read.size(), finals,
                            digits.empty() ? "?" : digits);
    return digits;
}

}  // namespace vardant::ocr
