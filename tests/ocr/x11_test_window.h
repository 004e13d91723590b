#pragma once
// The fake game window on a test X server, for the capture tests.
#include "tests/ocr/ocr_test_env.h"
#include "tests/support/process_runner.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace vardant::test {

// A program found on PATH, as a shell would find it.
inline std::filesystem::path program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const auto end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    throw std::runtime_error(name + " is not on PATH");
}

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
    auto window = std::make_unique<ProcessRunner>(
        ProcessOptions{env_path("VARDANT_FAKE_WINDOW"),
                       {"--pos", std::to_string(x) + "," + std::to_string(y), "--show", png},
                       {{"DISPLAY", display}},
                       {}});
    if (!window->wait_for_stdout("\n", std::chrono::seconds(20))) {
        throw std::runtime_error("the fake game window did not start: " + window->stderr_text());
    }
    const std::string out = window->stdout_text();
    if (out.rfind("ready ", 0) != 0) throw std::runtime_error("unexpected output: " + out);
    window_id = out.substr(6, out.find('\n') - 6);
    return window;
}

}  // namespace vardant::test
