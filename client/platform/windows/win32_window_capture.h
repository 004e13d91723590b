#pragma once
// The Windows steps of the window capture: the client area drawn by the window
// itself into a memory bitmap (PrintWindow with full content), the screen copy
// of the window (BitBlt) when the window cannot draw itself, then the bitmap's
// rows top-down. The area found on the screen is not needed.
#include "client/platform/window_capture.h"
#include "client/platform/windows/window_system.h"

namespace vardant::platform {

class Win32WindowCapture final : public WindowCapture {
public:
    explicit Win32WindowCapture(WindowSystem& windows) : windows_(windows) {}

    bool capture(std::int64_t window, const std::optional<ScreenRect>& area,
                 const ScreenGrab::PixelSink& sink) override;

private:
    WindowSystem& windows_;
};

}  // namespace vardant::platform
