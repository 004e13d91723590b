// The detection debug image: every resolved region drawn on the last capture.
#include "client/core/logger.h"
#include "client/ocr/debug_image_writer.h"
#include "client/ocr/png_file.h"
#include "client/ocr/skills_window_detector.h"

#include <opencv2/imgproc.hpp>

#include <stdexcept>

namespace vardant::ocr {
namespace {

// OpenCV's usual channel order is blue, green, red, which makes kHeader orange and kColumn a shade
// of blue.
const cv::Scalar kGreen(0, 255, 0);
const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kHeader(0, 165, 255);
const cv::Scalar kColumn(255, 100, 0);

// The origin is the lower left corner of the text, so the text rises above that point.
void label(cv::Mat& image, const std::string& text, cv::Point origin, double scale,
           const cv::Scalar& colour) {
    cv::putText(image, text, origin, cv::FONT_HERSHEY_SIMPLEX, scale, colour, 1);
}

// Draws the frame and puts its caption 4 pixels above the top left corner. OpenCV clips whatever
// falls outside the image, so boxes near the border need no check.
void boxed(cv::Mat& image, const cv::Rect& r, const cv::Scalar& colour, int thickness,
           const std::string& text, double scale) {
    cv::rectangle(image, cv::Point(r.x, r.y), cv::Point(r.x + r.width, r.y + r.height), colour, thickness);
    label(image, text, cv::Point(r.x, r.y - 4), scale, colour);
}

// Serves both ways of saving: the writer calls it on its own thread, the direct path calls it on
// the caller's. An empty error means success.
void report_debug_image(const std::filesystem::path& path, const std::string& error) {
    auto& logger = log::get_logger("Detector");
    if (error.empty()) {
        logger.info("Debug image saved: {}", path.string());
    } else {
        logger.error("Failed to save debug image: {}", error);
    }
}

}  // namespace

// With no writer set, save_debug_image() encodes and writes on the calling thread.
void SkillsWindowDetector::set_debug_writer(std::shared_ptr<DebugImageWriter> writer) {
    debug_writer_ = std::move(writer);
}

// Does nothing unless SAVE_DEBUG_IMAGES is set. Standard exceptions raised while drawing or saving
// are logged and go no further, so a failed debug image does not interrupt detection. Without
// panel bounds the capture is saved with nothing drawn on it.
void SkillsWindowDetector::save_debug_image(const cv::Mat& game_image, int offset_x, int offset_y,
                                            const std::optional<cv::Rect>& panel_bounds) const {
    if (!SAVE_DEBUG_IMAGES) return;
    auto& logger = log::get_logger("Detector");
    try {
        std::filesystem::create_directories(folders_.debug_dir);
        // A plain cv::Mat copy shares its pixels, so drawing on one would mark the caller's
        // capture.
        cv::Mat image = game_image.clone();
        if (panel_bounds) {
            const cv::Rect& p = *panel_bounds;
            // Moves the panel from the coordinates of its bounds to those of the image: a panel at
            // x 500 with an offset of 300 is drawn at 200.
            const int lx = p.x - offset_x;
            const int ly = p.y - offset_y;
            // Detected regions are relative to the panel's corner, so they need the panel's place
            // in the image added.
            const auto local = [&](const cv::Rect& r) {
                return cv::Rect(lx + r.x, ly + r.y, r.width, r.height);
            };
            cv::rectangle(image, cv::Point(lx, ly), cv::Point(lx + p.width, ly + p.height), kGreen, 2);
            // The caption shows the panel's original coordinates, not its place in this image.
            label(image, fmt::format("Panel: ({},{}) {}x{}", p.x, p.y, p.width, p.height),
                  cv::Point(lx, ly - 10), 0.5, kGreen);
            if (const auto title = title_match()) boxed(image, local(*title), kWhite, 1, "SKILLS", 0.4);
            if (const auto headers = header_matches()) {
                for (const auto& [column, rect] : *headers)
                    boxed(image, local(rect), kHeader, 1, column, 0.35);
            }
            const std::pair<const char*, cv::Scalar> regions[] = {{"table", cv::Scalar(0, 255, 255)},
                                                                  {"total", cv::Scalar(0, 200, 255)},
                                                                  {"indicator", cv::Scalar(0, 140, 255)}};
            for (const auto& [name, colour] : regions) {
                if (const auto r = resolve_roi(name)) boxed(image, local(*r), colour, 1, name, 0.35);
            }
            // The layout ratios give a fallback for the table's top and bottom; a resolved table
            // region replaces both.
            int table_top = ly + trunc_int(p.height * WINDOW_LAYOUT.table_top_ratio);
            int table_bottom = ly + trunc_int(p.height * WINDOW_LAYOUT.table_bottom_ratio);
            if (const auto table = resolve_roi("table")) {
                table_top = ly + table->y;
                table_bottom = table_top + table->height;
            }
            for (const auto& [column, range] : get_column_ranges(p)) {
                for (const int x : {range.start, range.end}) {
                    cv::line(image, cv::Point(lx + x, table_top), cv::Point(lx + x, table_bottom), kColumn,
                             1);
                }
            }
            const int row_height = resolve_row_height().value_or(get_row_height(p.height));
            // Between one and three sample rows are drawn: a table 240 high with rows of 50 would
            // hold 4 and gets 3, while one shorter than a row still gets 1.
            const int rows = std::min(3, std::max(1, (table_bottom - table_top) / row_height));
            const std::pair<const char*, cv::Scalar> bars[] = {{"rank_bar", cv::Scalar(255, 0, 255)},
                                                               {"points_bar", cv::Scalar(255, 255, 0)}};
            for (const auto& [name, colour] : bars) {
                const auto bar = resolve_bar_x(name);
                if (!bar) continue;
                for (int i = 0; i < rows; ++i) {
                    const int ry = table_top + i * row_height;
                    // The bar is marked in the lowest part of the row. For a row height of 42 the
                    // box runs from 31 (29 + 2) to 41 below the row's top.
                    cv::rectangle(image, cv::Point(lx + bar->start, ry + trunc_int(row_height * 0.7) + 2),
                                  cv::Point(lx + bar->end, ry + row_height - 1), colour, 1);
                }
                label(image, name, cv::Point(lx + bar->start, table_top - 4), 0.3, colour);
            }
        }
        // The name is fixed, so each image replaces the one before.
        const auto path = folders_.debug_dir / "detection.png";
        if (debug_writer_) {
            // The image is handed over for good, as the writer requires. The callback holds its
            // own copy of the path because it may run after this function has returned.
            debug_writer_->write(path, std::move(image),
                                 [path](const std::string& error) { report_debug_image(path, error); });
            return;
        }
        // Thrown so that a failed direct write is logged by the handler below.
        if (!write_png_atomically(path, image)) throw std::runtime_error("could not write " + path.string());
        report_debug_image(path, {});
    } catch (const std::exception& e) {
        logger.error("Failed to save debug image: {}", e.what());
    }
}

}  // namespace vardant::ocr
