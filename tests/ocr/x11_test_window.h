#pragma once
// The fake game window on a test X server, for the capture tests.
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/fake_window.h"
#include "tests/support/process_runner.h"

#include <opencv2/core.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace vardant::test {

// Random pixels, so that any shift or channel swap shows.
inline cv::Mat noise_image(int width, int height, unsigned seed) {
    cv::Mat image(height, width, CV_8UC3);
    cv::RNG rng(seed);
    rng.fill(image, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// Starts the window showing `png` at (x, y) and waits until it is drawn;
// `window_id` is the id it printed.
inline std::unique_ptr<ProcessRunner> show_fake_window(const std::string& display, const std::string& png,
                                                       int x, int y, std::string& window_id) {
    FakeWindowOptions options;
    options.x = x;
    options.y = y;
    options.show_png = png;
    FakeWindow window = start_fake_window(display, options);
    window_id = window.id_text;
    return std::move(window.process);
}

}  // namespace vardant::test
