#pragma once
// The screen-grab service: pictures of screen rectangles. One instance serves
// one thread; instances are never shared between threads.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vardant::platform {

// A grab that failed: no display, a lost connection, a rectangle the server
// refused. The process goes on; the caller decides what to do.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Four bytes per pixel in the order blue, green, red and one unused byte.
struct PixelView {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;  // bytes per row
    const std::uint8_t* data = nullptr;
};

class ScreenGrab {
public:
    using PixelSink = std::function<void(const PixelView&)>;

    virtual ~ScreenGrab() = default;
    // The monitor list. Entry 0 spans the whole desktop; the monitors follow.
    virtual std::vector<ScreenRect> monitors() = 0;
    // Hands the pixels of `rect` to `sink`; the view is valid only during the
    // call. Throws CaptureError.
    virtual void grab(const ScreenRect& rect, const PixelSink& sink) = 0;
};

// The X11 grab. It connects to $DISPLAY on its first use, so it can be made
// without a display.
std::unique_ptr<ScreenGrab> make_x11_screen_grab();

// Test switch: grab with XGetImage even where MIT-SHM is offered.
void x11_force_get_image(bool force);

}  // namespace vardant::platform
