/*
 * Answers captures with pictures the test has set for each window: capture() finds the picture and
 * passes it to the sink on the calling thread.
 */
#include "client/platform/fake/fake_window_capture.h"

namespace vardant::platform {

void FakeWindowCapture::show(std::int64_t window, Picture picture) {
    std::lock_guard lock(mutex_);
    pictures_[window] = std::move(picture);
}

std::optional<ScreenRect> FakeWindowCapture::last_area() const {
    std::lock_guard lock(mutex_);
    return last_area_;
}

bool FakeWindowCapture::capture(std::int64_t window, const std::optional<ScreenRect>& area,
                                const ScreenGrab::PixelSink& sink) {
    Picture picture;
    {
        std::lock_guard lock(mutex_);
        // Stored before the lookup, so last_area() also tells of a capture that found no picture.
        last_area_ = area;
        const auto found = pictures_.find(window);
        if (found == pictures_.end()) return false;
        // The sink works on this copy without the lock. Its view is valid only during the call.
        picture = found->second;
    }
    sink(PixelView{picture.width, picture.height, static_cast<std::size_t>(picture.width) * 4,
                   picture.pixels.data()});
    return true;
}

}  // namespace vardant::platform
