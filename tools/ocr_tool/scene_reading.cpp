/*
 * Loads captures and runs the skills window detector on a still image in place of a live window.
 * detect_panel feeds the image to the detector through a frame source, takes the title and header
 * matches only after a successful detection, and scores the title template on its own.
 */
#include "tools/ocr_tool/scene_reading.h"

#include "client/ocr/png_file.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/scene_file.h"

#include <stdexcept>

namespace vardant::tools {

cv::Mat read_game_image(const std::filesystem::path& path) {
    cv::Mat image = ocr::read_png(path, ocr::PngChannels::color);
    if (image.empty()) throw std::runtime_error("cannot read the PNG image " + path.string());
    return image;
}

DetectedPanel detect_panel(const cv::Mat& game, const std::filesystem::path& assets,
                           const std::filesystem::path& debug_dir) {
    // Placed at 0,0 with the capture's size, the window makes screen and capture coordinates the
    // same.
    auto frames = std::make_shared<test::FrameSource>(ocr::GameWindow{1, 0, 0, game.cols, game.rows});
    frames->show(game);
    ocr::SkillsWindowDetector detector(frames, ocr::DetectorFolders{assets, debug_dir});
    DetectedPanel out;
    out.bounds = detector.detect();
    if (out.bounds) {
        out.title = detector.title_match();
        out.headers = detector.header_matches();
    }
    const cv::Mat title =
        ocr::read_png(assets / std::string(ocr::TITLE_TEMPLATE_FILE), ocr::PngChannels::gray);
    out.score = test::best_template_score(game, title);
    return out;
}

}  // namespace vardant::tools
