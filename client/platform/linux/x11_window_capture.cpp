// The window capture under X11: the screen rectangle where the window's client
// area was found, overlays and all.
#include "client/platform/window_capture.h"

#include <utility>

namespace vardant::platform {
namespace {

class ScreenAreaCapture final : public WindowCapture {
public:
    explicit ScreenAreaCapture(std::function<ScreenGrab&()> thread_grab)
        : thread_grab_(std::move(thread_grab)) {}

    bool capture(std::int64_t, const std::optional<ScreenRect>& area,
                 const ScreenGrab::PixelSink& sink) override {
        if (!area) return false;
        thread_grab_().grab(*area, sink);
        return true;
    }

private:
    std::function<ScreenGrab&()> thread_grab_;
};

}  // namespace

std::unique_ptr<WindowCapture> make_window_capture(std::function<ScreenGrab&()> thread_grab) {
    return std::make_unique<ScreenAreaCapture>(std::move(thread_grab));
}

}  // namespace vardant::platform
