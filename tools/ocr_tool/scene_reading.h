#pragma once
// Reading a rendered game capture the way the scan loop does, for the tool's
// "detect", "read-cell" and "read-page" and for the tests that check scenes
// against their truth.
#include "client/ocr/skills_window_detector.h"

#include <opencv2/core/mat.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace vardant::tools {

// An 8-bit BGR image; throws std::runtime_error when it cannot be read.
cv::Mat read_game_image(const std::filesystem::path& path);

struct DetectedPanel {
    std::optional<cv::Rect> bounds;  // capture coordinates
    std::optional<cv::Rect> title;   // panel-local
    std::optional<ocr::HeaderMatches> headers;
    double score = 0.0;  // the best title score over the capture
};

// One detection on a game window at the screen's origin showing `game`.
DetectedPanel detect_panel(const cv::Mat& game, const std::filesystem::path& assets,
                           const std::filesystem::path& debug_dir);

}  // namespace vardant::tools
