#pragma once
// Pictures for the screen reader: of the game window, of any screen rectangle
// or of a whole monitor, always 8-bit BGR with three channels. Each thread
// that captures gets its own screen-grab instance on its first capture, kept
// for the life of the thread.
#include "client/platform/screen_grab.h"
#include "client/platform/window_capture.h"

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vardant::ocr {

class ScreenCapturer {
public:
    using GrabFactory = std::function<std::unique_ptr<platform::ScreenGrab>()>;

    // The X11 grab and the system's window capture.
    ScreenCapturer();
    // Without `windows`, the system's window capture over this capturer's grabs.
    explicit ScreenCapturer(GrabFactory factory, std::unique_ptr<platform::WindowCapture> windows = nullptr);
    ~ScreenCapturer();
    ScreenCapturer(const ScreenCapturer&) = delete;
    ScreenCapturer& operator=(const ScreenCapturer&) = delete;

    // Monitors 0 and 1 are both the whole X screen (the root window); any
    // other index is an error naming it. Throws platform::CaptureError.
    cv::Mat capture_full_screen(int monitor_index = 1);
    // Whatever is visible there, overlays included. Throws platform::CaptureError.
    cv::Mat capture_region(int x, int y, int width, int height);
    // The window's client area through the window capture: on Windows its own
    // content (the geometry is ignored), under X11 the geometry's screen
    // rectangle. An empty image when there is nothing to capture (under X11:
    // no geometry). Throws platform::CaptureError.
    cv::Mat capture_window(std::int64_t hwnd, std::optional<cv::Rect> geometry = std::nullopt);
    // The client area drawn by the window itself, or an empty image for an
    // empty client area, a missing device context or no Windows capture.
    cv::Mat capture_window_win32(std::int64_t hwnd);
    // The calling thread's screen-grab instance.
    platform::ScreenGrab& get_sct();

private:
    std::uint64_t id_;
    GrabFactory factory_;
    std::unique_ptr<platform::WindowCapture> windows_;
};

}  // namespace vardant::ocr
