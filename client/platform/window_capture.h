#pragma once
// The client area of a window as a picture, in the screen grab's pixel format.
// Windows draws the window's own content, which leaves out what lies above
// it; X11 grabs the screen rectangle where the window was found. capture()
// may run on several threads at once; under X11 each grabs through its own
// thread's screen grab.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "client/platform/screen_grab.h"

namespace vardant::platform {

class WindowCapture {
public:
    virtual ~WindowCapture() = default;
    // Hands the client area of `window` to `sink` (valid only during the call)
    // and answers true; false when there is nothing to capture: an empty
    // client area, a window gone, no drawing context, or no `area` where the
    // capture needs one. `area` is where the window's client area was found on
    // the screen. Throws CaptureError when a screen grab fails.
    virtual bool capture(std::int64_t window, const std::optional<ScreenRect>& area,
                         const ScreenGrab::PixelSink& sink) = 0;
};

// The system's capture. Under X11 it grabs `area` through `thread_grab`, which
// answers the calling thread's screen grab.
std::unique_ptr<WindowCapture> make_window_capture(std::function<ScreenGrab&()> thread_grab);

}  // namespace vardant::platform
