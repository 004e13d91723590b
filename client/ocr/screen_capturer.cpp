/*
 * Takes pictures through a screen grab or a window capture and converts them to BGR images that
 * own their pixels. Grabs live in a thread-local map keyed by capturer id, so threads sharing one
 * capturer never share a grab. Full-screen capture looks up the monitor's rectangle and goes
 * through the region capture.
 */
#include "client/ocr/screen_capturer.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

namespace vardant::ocr {
namespace {

std::atomic<std::uint64_t> g_next_capturer_id{1};

// Keyed by capturer id, not address, so a new capturer at a freed address
// never inherits another's connection.
std::unordered_map<std::uint64_t, std::unique_ptr<platform::ScreenGrab>>& thread_grabs() {
    thread_local std::unordered_map<std::uint64_t, std::unique_ptr<platform::ScreenGrab>> grabs;
    return grabs;
}

// The first matrix only wraps the caller's pixels, with stride as the bytes per row; cvtColor
// writes into newly allocated memory, so the result outlives the view. The source is only read,
// which makes the const_cast harmless.
cv::Mat to_bgr(int width, int height, std::size_t stride, const void* bgrx) {
    cv::Mat four(height, width, CV_8UC4, const_cast<void*>(bgrx), stride);
    cv::Mat bgr;
    cv::cvtColor(four, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

}  // namespace

ScreenCapturer::ScreenCapturer() : ScreenCapturer(platform::make_x11_screen_grab) {}

ScreenCapturer::ScreenCapturer(GrabFactory factory, std::unique_ptr<platform::WindowCapture> windows)
    : id_(g_next_capturer_id++), factory_(std::move(factory)), windows_(std::move(windows)) {
    // The callback keeps a pointer to this object, which holds because the capturer can be neither
    // copied nor moved.
    if (!windows_)
        windows_ = platform::make_window_capture([this]() -> platform::ScreenGrab& { return get_sct(); });
}

// Reaches the destroying thread's entry only; grabs made by other threads last until those threads
// end.
ScreenCapturer::~ScreenCapturer() { thread_grabs().erase(id_); }

platform::ScreenGrab& ScreenCapturer::get_sct() {
    auto& grab = thread_grabs()[id_];
    // If the factory throws, the entry stays null and the thread's next call tries again.
    if (!grab) grab = factory_();
    return *grab;
}

cv::Mat ScreenCapturer::capture_full_screen(int monitor_index) {
    const std::vector<platform::ScreenRect> monitors = get_sct().monitors();
    if (monitor_index < 0 || static_cast<std::size_t>(monitor_index) >= monitors.size()) {
        // The size is cast before the subtraction, so an empty list gives -1 and not a huge
        // unsigned number.
        throw platform::CaptureError("No monitor " + std::to_string(monitor_index) +
                                     ": the screen grab offers 0 to " +
                                     std::to_string(static_cast<int>(monitors.size()) - 1));
    }
    const auto& m = monitors[static_cast<std::size_t>(monitor_index)];
    return capture_region(m.x, m.y, m.width, m.height);
}

cv::Mat ScreenCapturer::capture_region(int x, int y, int width, int height) {
    cv::Mat image;
    get_sct().grab({x, y, width, height}, [&](const platform::PixelView& view) {
        image = to_bgr(view.width, view.height, view.stride, view.data);
    });
    return image;
}

cv::Mat ScreenCapturer::capture_window(std::int64_t hwnd, std::optional<cv::Rect> geometry) {
    std::optional<platform::ScreenRect> area;
    if (geometry) area = platform::ScreenRect{geometry->x, geometry->y, geometry->width, geometry->height};
    // Stays empty when the capture never calls back.
    cv::Mat image;
    windows_->capture(hwnd, area, [&](const platform::PixelView& view) {
        image = to_bgr(view.width, view.height, view.stride, view.data);
    });
    return image;
}

cv::Mat ScreenCapturer::capture_window_win32(std::int64_t hwnd) { return capture_window(hwnd); }

}  // namespace vardant::ocr
