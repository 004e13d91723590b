#pragma once
// The detector's view of the game: finding its window, capturing it and
// telling whether it is in front. Production uses the window lookup and the
// screen capturer; tests serve scripted frames.
#include "client/ocr/game_window.h"

#include <opencv2/core/mat.hpp>

#include <memory>
#include <optional>

namespace vardant::ocr {

class ScreenCapturer;

class GameFrames {
public:
    virtual ~GameFrames() = default;
    virtual std::optional<GameWindow> find_window() = 0;
    // An empty image when the window cannot be captured. May throw platform::CaptureError.
    virtual cv::Mat capture_window(std::int64_t window_id, const cv::Rect& geometry) = 0;
    // The screen rectangle. May throw platform::CaptureError.
    virtual cv::Mat capture_region(const cv::Rect& rect) = 0;
    virtual bool is_foreground() = 0;
};

// The real lookup and the shared capturer.
std::shared_ptr<GameFrames> make_screen_game_frames(std::shared_ptr<ScreenCapturer> capturer);

}  // namespace vardant::ocr
