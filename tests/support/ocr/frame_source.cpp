/*
 * Serves scripted images through the GameFrames interface, with one mutex guarding all state
 * shared by the test and scanning threads. Both capture methods go through next(), so they draw on
 * the same queue and the same counter.
 */
#include "tests/support/ocr/frame_source.h"

#include "client/platform/screen_grab.h"

namespace vardant::test {

FrameSource::FrameSource(ocr::GameWindow window) : window_(window) {}

void FrameSource::push(cv::Mat frame) {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(frame));
}

void FrameSource::show(cv::Mat frame) {
    std::lock_guard lock(mutex_);
    // Without this, the next capture would replace the shown frame with a queued one.
    queued_.clear();
    current_ = std::move(frame);
}

void FrameSource::set_window(std::optional<ocr::GameWindow> window) {
    std::lock_guard lock(mutex_);
    window_ = window;
}

void FrameSource::set_foreground(bool foreground) {
    std::lock_guard lock(mutex_);
    foreground_ = foreground;
}

void FrameSource::set_capture_throws(bool throws) {
    std::lock_guard lock(mutex_);
    throws_ = throws;
}

int FrameSource::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

std::optional<ocr::GameWindow> FrameSource::find_window() {
    std::lock_guard lock(mutex_);
    return window_;
}

cv::Mat FrameSource::next() {
    std::lock_guard lock(mutex_);
    // Counted before the throw, so failed captures are included. A throwing capture leaves the
    // queue untouched.
    ++captures_;
    if (throws_) throw platform::CaptureError("scripted capture failure");
    if (!queued_.empty()) {
        current_ = queued_.front();
        queued_.pop_front();
    }
    // The clone protects current_, which may be served again, from callers that draw on their
    // image.
    return current_.empty() ? cv::Mat() : current_.clone();
}

// The window id and geometry are ignored: the frame comes back whole, at its scripted size.
cv::Mat FrameSource::capture_window(std::int64_t, const cv::Rect&) { return next(); }

cv::Mat FrameSource::capture_region(const cv::Rect&) { return next(); }

bool FrameSource::is_foreground() {
    std::lock_guard lock(mutex_);
    return foreground_;
}

}  // namespace vardant::test
