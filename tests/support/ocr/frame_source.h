#pragma once
// A stand-in for the game window: serves scripted frames to the detector so
// the scan runs deterministically without X. Each capture takes the next
// scripted frame; the last one stays on screen. Safe to drive from the test
// thread while the scanning thread captures.
#include "client/ocr/game_frames.h"

#include <deque>
#include <mutex>

namespace vardant::test {

class FrameSource final : public ocr::GameFrames {
public:
    explicit FrameSource(ocr::GameWindow window = {42, 120, 90, 1280, 800});

    // Queues frames; an empty image stands for a failed capture.
    void push(cv::Mat frame);
    // Drops queued frames and shows this one from now on.
    void show(cv::Mat frame);
    void set_window(std::optional<ocr::GameWindow> window);
    void set_foreground(bool foreground);
    // Captures throw platform::CaptureError while set.
    void set_capture_throws(bool throws);
    int captures() const;

    std::optional<ocr::GameWindow> find_window() override;
    cv::Mat capture_window(std::int64_t window_id, const cv::Rect& geometry) override;
    cv::Mat capture_region(const cv::Rect& rect) override;
    bool is_foreground() override;

private:
    cv::Mat next();

    mutable std::mutex mutex_;
    std::optional<ocr::GameWindow> window_;
    std::deque<cv::Mat> queued_;
    cv::Mat current_;
    bool foreground_ = true;
    bool throws_ = false;
    int captures_ = 0;
};

}  // namespace vardant::test
