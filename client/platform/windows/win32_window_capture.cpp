#include "client/platform/windows/win32_window_capture.h"

#include <vector>

namespace vardant::platform {
namespace {

// The last step, on every path once the window's context was taken: restore
// the selection, then delete the bitmap, the memory context, and release the
// window's context, in this order.
class DeviceContexts {
public:
    DeviceContexts(WindowSystem& ws, WindowHandle window, DcHandle window_dc)
        : ws_(ws), window_(window), window_dc_(window_dc) {}
    ~DeviceContexts() {
        ws_.select_object(memory_dc_, previous_);
        ws_.delete_object(bitmap_);
        ws_.delete_dc(memory_dc_);
        ws_.release_dc(window_, window_dc_);
    }
    DeviceContexts(const DeviceContexts&) = delete;
    DeviceContexts& operator=(const DeviceContexts&) = delete;

    DcHandle memory_dc_ = 0;
    GdiHandle bitmap_ = 0;
    GdiHandle previous_ = 0;

private:
    WindowSystem& ws_;
    WindowHandle window_;
    DcHandle window_dc_;
};

}  // namespace

bool Win32WindowCapture::capture(std::int64_t hwnd, const std::optional<ScreenRect>&,
                                 const ScreenGrab::PixelSink& sink) {
    WindowSystem& ws = windows_;
    const auto window = static_cast<WindowHandle>(hwnd);
    WinRect rect;  // all zeros: a failed call reads as empty
    ws.get_client_rect(window, rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0) return false;
    const DcHandle window_dc = ws.get_dc(window);
    if (!window_dc) return false;

    std::vector<std::uint8_t> pixels;
    {
        DeviceContexts contexts(ws, window, window_dc);
        contexts.memory_dc_ = ws.create_compatible_dc(window_dc);
        contexts.bitmap_ = ws.create_compatible_bitmap(window_dc, width, height);
        contexts.previous_ = ws.select_object(contexts.memory_dc_, contexts.bitmap_);
        // The window's own drawing leaves out the overlays above it; the
        // screen copy is the fall-back and shows them.
        if (!ws.print_window(window, contexts.memory_dc_, PW_RENDERFULLCONTENT)) {
            ws.bit_blt(contexts.memory_dc_, 0, 0, width, height, window_dc, 0, 0, SRCCOPY);
        }
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
        BitmapInfoHeader header;
        header.width = width;
        header.height = -height;
        ws.get_di_bits(contexts.memory_dc_, contexts.bitmap_, 0, static_cast<unsigned>(height), pixels.data(),
                       header, DIB_RGB_COLORS);
    }
    sink(PixelView{width, height, static_cast<std::size_t>(width) * 4, pixels.data()});
    return true;
}

}  // namespace vardant::platform
