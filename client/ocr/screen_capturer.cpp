#include "client/ocr/screen_capturer.h"

#include "client/platform/windows/window_system.h"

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

cv::Mat to_bgr(int width, int height, std::size_t stride, const void* bgrx) {
    cv::Mat four(height, width, CV_8UC4, const_cast<void*>(bgrx), stride);
    cv::Mat bgr;
    cv::cvtColor(four, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

// Step 7 of the capture, on every path once the window's context was taken:
// restore the selection, then delete the bitmap, the memory context, and
// release the window's context, in this order.
class DeviceContexts {
public:
    DeviceContexts(platform::WindowSystem& ws, platform::WindowHandle window, platform::DcHandle window_dc)
        : ws_(ws), window_(window), window_dc_(window_dc) {}
    ~DeviceContexts() {
        ws_.select_object(memory_dc_, previous_);
        ws_.delete_object(bitmap_);
        ws_.delete_dc(memory_dc_);
        ws_.release_dc(window_, window_dc_);
    }
    DeviceContexts(const DeviceContexts&) = delete;
    DeviceContexts& operator=(const DeviceContexts&) = delete;

    platform::DcHandle memory_dc_ = 0;
    platform::GdiHandle bitmap_ = 0;
    platform::GdiHandle previous_ = 0;

private:
    platform::WindowSystem& ws_;
    platform::WindowHandle window_;
    platform::DcHandle window_dc_;
};

}  // namespace

ScreenCapturer::ScreenCapturer()
    : ScreenCapturer(platform::make_x11_screen_grab, platform::native_window_system()) {}

ScreenCapturer::ScreenCapturer(GrabFactory factory, platform::WindowSystem* windows)
    : id_(g_next_capturer_id++), factory_(std::move(factory)), windows_(windows) {}

ScreenCapturer::~ScreenCapturer() { thread_grabs().erase(id_); }

platform::ScreenGrab& ScreenCapturer::_get_sct() {
    auto& grab = thread_grabs()[id_];
    if (!grab) grab = factory_();
    return *grab;
}

cv::Mat ScreenCapturer::capture_full_screen(int monitor_index) {
    const std::vector<platform::ScreenRect> monitors = _get_sct().monitors();
    if (monitor_index < 0 || static_cast<std::size_t>(monitor_index) >= monitors.size()) {
        throw platform::CaptureError("No monitor " + std::to_string(monitor_index) +
                                     ": the screen grab offers 0 to " +
                                     std::to_string(static_cast<int>(monitors.size()) - 1));
    }
    const auto& m = monitors[static_cast<std::size_t>(monitor_index)];
    return capture_region(m.x, m.y, m.width, m.height);
}

cv::Mat ScreenCapturer::capture_region(int x, int y, int width, int height) {
    cv::Mat image;
    _get_sct().grab({x, y, width, height}, [&](const platform::PixelView& view) {
        image = to_bgr(view.width, view.height, view.stride, view.data);
    });
    return image;
}

cv::Mat ScreenCapturer::capture_window(std::int64_t hwnd, std::optional<cv::Rect> geometry) {
    if (windows_) return _capture_window_win32(hwnd);
    if (!geometry) return cv::Mat();
    return capture_region(geometry->x, geometry->y, geometry->width, geometry->height);
}

cv::Mat ScreenCapturer::_capture_window_win32(std::int64_t hwnd) {
    if (!windows_) return cv::Mat();
    platform::WindowSystem& ws = *windows_;
    const auto window = static_cast<platform::WindowHandle>(hwnd);
    platform::WinRect rect;  // all zeros: a failed call reads as empty
    ws.get_client_rect(window, rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return cv::Mat();
    const platform::DcHandle window_dc = ws.get_dc(window);
    if (!window_dc) return cv::Mat();

    std::vector<std::uint8_t> pixels;
    {
        DeviceContexts contexts(ws, window, window_dc);
        contexts.memory_dc_ = ws.create_compatible_dc(window_dc);
        contexts.bitmap_ = ws.create_compatible_bitmap(window_dc, width, height);
        contexts.previous_ = ws.select_object(contexts.memory_dc_, contexts.bitmap_);
        // The window's own drawing leaves out the overlays above it; the
        // screen copy is the fall-back and shows them.
        if (!ws.print_window(window, contexts.memory_dc_, platform::PW_RENDERFULLCONTENT)) {
            ws.bit_blt(contexts.memory_dc_, 0, 0, width, height, window_dc, 0, 0, platform::SRCCOPY);
        }
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        platform::BitmapInfoHeader header;
        header.width = width;
        header.height = -height;
        ws.get_di_bits(contexts.memory_dc_, contexts.bitmap_, 0, static_cast<unsigned>(height), pixels.data(),
                       header, platform::DIB_RGB_COLORS);
    }
    return to_bgr(width, height, static_cast<std::size_t>(width) * 4, pixels.data());
}

}  // namespace vardant::ocr
