#pragma once
// A window capture for tests: the test sets each window's picture; a window
// without one has nothing to capture. Remembers the area of the last call.
#include <map>
#include <mutex>
#include <vector>

#include "client/platform/window_capture.h"

namespace vardant::platform {

class FakeWindowCapture final : public WindowCapture {
public:
    // Four bytes per pixel (blue, green, red, fourth), rows top-down.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;
    };

    void show(std::int64_t window, Picture picture);
    std::optional<ScreenRect> last_area() const;

    bool capture(std::int64_t window, const std::optional<ScreenRect>& area,
                 const ScreenGrab::PixelSink& sink) override;

private:
    mutable std::mutex mutex_;
    std::map<std::int64_t, Picture> pictures_;
    std::optional<ScreenRect> last_area_;
};

}  // namespace vardant::platform
