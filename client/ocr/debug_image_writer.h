#pragma once
// Writes the screen reader's debug images on a thread of its own, so that
// encoding a capture as PNG never holds up a scan. Images are written whole
// (write_png_atomically) and in the order given; an image not yet begun gives
// way to a later one for the same file, which would replace it anyway. An
// image equal in every pixel to the one last written to the same file, which
// is still there, is not encoded again. The destructor writes what is queued.
//
// write() and flush() may be called from any thread.
#include "client/core/thread.h"

#include <opencv2/core/mat.hpp>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vardant::ocr {

class DebugImageWriter {
public:
    // Called on the writer's thread once the file is in place (`error` empty)
    // or could not be written.
    using Done = std::function<void(const std::string& error)>;

    DebugImageWriter();
    ~DebugImageWriter();
    DebugImageWriter(const DebugImageWriter&) = delete;
    DebugImageWriter& operator=(const DebugImageWriter&) = delete;

    // `image` must not be changed afterwards by the caller.
    void write(std::filesystem::path path, cv::Mat image, Done done);
    // Waits until every image given so far is written.
    void flush();

private:
    struct Job {
        std::filesystem::path path;
        cv::Mat image;
        Done done;
    };
    struct Written {
        cv::Mat image;
        std::filesystem::file_time_type time;
    };
    void run();
    void write_now(Job& job);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::map<std::filesystem::path, Written> written_;  // the writer thread's own
    ThreadHandle thread_;
};

}  // namespace vardant::ocr
