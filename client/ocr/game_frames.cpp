/*
 * Adapts the free window functions and the screen capturer to the GameFrames interface. Finding
 * the window and the foreground check go to the window lookup, while captures go to the shared
 * capturer, and errors from either pass through unchanged.
 */
#include "client/ocr/game_frames.h"

#include "client/ocr/screen_capturer.h"

namespace vardant::ocr {
namespace {

class ScreenGameFrames final : public GameFrames {
public:
    explicit ScreenGameFrames(std::shared_ptr<ScreenCapturer> capturer) : capturer_(std::move(capturer)) {}

    std::optional<GameWindow> find_window() override { return find_game_window(); }
    cv::Mat capture_window(std::int64_t window_id, const cv::Rect& geometry) override {
        return capturer_->capture_window(window_id, geometry);
    }
    cv::Mat capture_region(const cv::Rect& rect) override {
        return capturer_->capture_region(rect.x, rect.y, rect.width, rect.height);
    }
    bool is_foreground() override { return is_game_window_foreground(); }

private:
    std::shared_ptr<ScreenCapturer> capturer_;
};

}  // namespace

// The capturer must not be null: both capture methods dereference it unchecked.
std::shared_ptr<GameFrames> make_screen_game_frames(std::shared_ptr<ScreenCapturer> capturer) {
    return std::make_shared<ScreenGameFrames>(std::move(capturer));
}

}  // namespace vardant::ocr
