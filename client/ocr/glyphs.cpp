/*
 * Takes a text cell from colour or grey pixels to digit-sized grids. A cell becomes an intensity
 * image, then 4-bit cells; the inked rows give a band, and inked column runs within it give blobs.
 * Blobs too wide for one digit are cut where the digit matcher likes both halves best, using the
 * same normalisation that places a blob in the grid. Nothing is kept between calls, so the band
 * passed to the blob functions must come from the same image.
 */
#include "client/ocr/glyphs.h"

#include "client/ocr/crop.h"
#include "client/ocr/digit_matcher.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace vardant::ocr {
namespace {

// Rows are clamped to the image but x is not, so callers must pass an existing column.
bool column_has_ink(const cv::Mat& image4, int x, int top, int bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, image4.rows - 1);
    for (int y = top; y <= bottom; ++y) {
        if (image4.at<std::uint8_t>(y, x) != 0) return true;
    }
    return false;
}

// Tries every allowed cut, keeps the one whose weaker piece scores highest, then treats both
// pieces the same way. A blob goes out whole when it is narrow enough, when the depth limit is
// reached, or when no cut reaches the floor.
void split_one(const cv::Mat& image4, Blob blob, int depth, int text_top, int text_h,
               const DigitMatcher& matcher, int grid_w, int grid_h, double floor, std::vector<Blob>& out) {
    const int width = blob.x1 - blob.x0 + 1;
    if (width <= MAX_BLOB_WIDTH || depth >= MAX_SPLIT_DEPTH) {
        out.push_back(blob);
        return;
    }
    const int text_bot = text_top + text_h - 1;
    int best = -1;
    double best_value = 0.0;  // a value must be above 0 to count
    // The left piece keeps at least MIN_SPLIT_MARGIN columns and the right one starts at least 3
    // columns from the end. A blob from 10 to 21 is tried at cuts 13 to 19.
    for (int sc = blob.x0 + MIN_SPLIT_MARGIN; sc <= blob.x1 - 2; ++sc) {
        // Blank columns after the cut are skipped, so the right piece starts on ink.
        const int rs = find_first_content(image4, sc, blob.x1, text_top, text_bot);
        if (rs > blob.x1) continue;
        const double left =
            best_norm_score(image4, blob.x0, sc - 1, text_top, text_h, matcher, grid_w, grid_h);
        const double right = best_norm_score(image4, rs, blob.x1, text_top, text_h, matcher, grid_w, grid_h);
        // The weaker side decides: a clear digit on one side cannot make up for a poor shape on
        // the other.
        const double value = std::min(left, right);
        if (value > best_value) {
            best = sc;
            best_value = value;
        }
    }
    if (best < 0 || best_value < floor) {
        out.push_back(blob);
        return;
    }
    // Left before right keeps the output in reading order.
    split_one(image4, {blob.x0, best - 1}, depth + 1, text_top, text_h, matcher, grid_w, grid_h, floor, out);
    const int rs = find_first_content(image4, best, blob.x1, text_top, text_bot);
    if (rs <= blob.x1) {
        split_one(image4, {rs, blob.x1}, depth + 1, text_top, text_h, matcher, grid_w, grid_h, floor, out);
    }
}

}  // namespace

TextIntensity extract_text_intensity(const cv::Mat& cell) {
    TextIntensity result;
    result.intensity = cv::Mat::zeros(cell.rows, cell.cols, CV_8UC1);
    long orange = 0;
    long white = 0;
    for (int y = 0; y < cell.rows; ++y) {
        const auto* px = cell.ptr<cv::Vec3b>(y);
        auto* out = result.intensity.ptr<std::uint8_t>(y);
        for (int x = 0; x < cell.cols; ++x) {
            const int b = px[x][0];
            const int g = px[x][1];
            const int r = px[x][2];
            // Orange is tested first because a pale orange passes the white test too: 150, 130,
            // 105 (r, g, b) differs by 45, above 40 but below 60. The stored value would be the
            // same; only the count that decides is_orange changes.
            if (r > ORANGE_MIN_R && r > g && g > b && r - b > ORANGE_MIN_DIFF) {
                out[x] = static_cast<std::uint8_t>(r);
                ++orange;
                continue;
            }
            const int high = std::max({r, g, b});
            const int low = std::min({r, g, b});
            if (high > WHITE_MIN_BRIGHTNESS && high - low < WHITE_TEXT_MAX_SATURATION) {
                out[x] = static_cast<std::uint8_t>(high);
                ++white;
            }
        }
    }
    // A tie, including a cell without text, counts as not orange.
    result.is_orange = orange > white;
    return result;
}

cv::Mat extract_text_intensity_gray(const cv::Mat& cell) {
    cv::Mat out = cell.clone();
    // The clone keeps the caller's pixels unchanged, since a plain cv::Mat copy would share them.
    out.setTo(0, cell <= BINARY_THRESHOLD);
    return out;
}

cv::Mat to_4bit(const cv::Mat& intensity) {
    cv::Mat out(intensity.rows, intensity.cols, CV_8UC1);
    for (int y = 0; y < intensity.rows; ++y) {
        const auto* in = intensity.ptr<std::uint8_t>(y);
        auto* o = out.ptr<std::uint8_t>(y);
        // Pixels that passed the grey threshold stay non-zero here: the lowest, 111, becomes 6,
        // and 255 becomes 15.
        for (int x = 0; x < intensity.cols; ++x) o[x] = static_cast<std::uint8_t>(in[x] >> 4);
    }
    return out;
}

std::optional<TextBand> find_text_band(const cv::Mat& image4) {
    std::optional<TextBand> band;
    for (int y = 0; y < image4.rows; ++y) {
        if (cv::countNonZero(image4.row(y)) == 0) continue;
        // The first inked row sets both ends and later ones move only the bottom, so blank rows
        // between stay inside: ink in rows 3 and 9 gives 3 to 9.
        if (!band) band = TextBand{y, y};
        band->bottom = y;
    }
    return band;
}

std::vector<Blob> find_blobs_4bit(const cv::Mat& image4, int text_top, int text_bot) {
    std::vector<Blob> blobs;
    int start = -1;
    for (int x = 0; x < image4.cols; ++x) {
        const bool ink = column_has_ink(image4, x, text_top, text_bot);
        if (ink && start < 0) start = x;
        if (!ink && start >= 0) {
            blobs.push_back({start, x - 1});
            start = -1;
        }
    }
    // A run that touches the right edge meets no blank column to end it.
    if (start >= 0) blobs.push_back({start, image4.cols - 1});
    return blobs;
}

cv::Mat normalize_blob(const cv::Mat& image4, int x0, int x1, int text_top, int text_h, int grid_w,
                       int grid_h) {
    cv::Mat grid = cv::Mat::zeros(grid_h, grid_w, CV_8UC1);
    // Ends are exclusive, hence x1 + 1; widening to long long first keeps the sums from
    // overflowing int. Rows beyond the grid's height are left out before the ink box is measured.
    const cv::Mat region = crop_edges(image4, x0, text_top, static_cast<long long>(x1) + 1,
                                      static_cast<long long>(text_top) + std::min(text_h, grid_h));
    if (region.empty()) return grid;
    std::vector<cv::Point> ink;
    cv::findNonZero(region, ink);
    if (ink.empty()) return grid;
    const cv::Rect box = cv::boundingRect(ink);
    const int w = std::min(box.width, grid_w);
    const int h = std::min(box.height, grid_h);
    // An ink box 5 wide and 7 high in a grid 8 wide and 10 high lands at column 3, row 3. A box 11
    // wide starts at column 0 and loses its last 3 columns.
    const int gx = box.width > grid_w ? 0 : grid_w - box.width;
    const int gy = box.height > grid_h ? 0 : grid_h - box.height;
    region(cv::Rect(box.x, box.y, w, h)).copyTo(grid(cv::Rect(gx, gy, w, h)));
    return grid;
}

int find_first_content(const cv::Mat& image4, int from, int to, int text_top, int text_bot) {
    const int last = std::min(to, image4.cols - 1);
    for (int x = std::max(from, 0); x <= last; ++x) {
        if (column_has_ink(image4, x, text_top, text_bot)) return x;
    }
    // One past the range, so callers detect a blank range by comparing with its end.
    return to + 1;
}

double best_norm_score(const cv::Mat& image4, int x0, int x1, int text_top, int text_h,
                       const DigitMatcher& matcher, int grid_w, int grid_h) {
    return matcher.best_score(normalize_blob(image4, x0, x1, text_top, text_h, grid_w, grid_h));
}

std::vector<Blob> split_blobs(const cv::Mat& image4, const std::vector<Blob>& blobs, int text_top, int text_h,
                              const DigitMatcher& matcher, int grid_w, int grid_h, double floor) {
    std::vector<Blob> out;
    for (const Blob& blob : blobs)
        split_one(image4, blob, 0, text_top, text_h, matcher, grid_w, grid_h, floor, out);
    return out;
}

}  // namespace vardant::ocr
