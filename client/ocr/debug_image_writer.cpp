/*
 * Runs a queue of PNG jobs on one worker thread. Callers add jobs under the mutex, and a single
 * condition variable announces new work, the end of a job and the stop request. The worker takes
 * one job at a time and writes it with the mutex released.
 */
#include "client/ocr/debug_image_writer.h"

#include "client/ocr/image_match.h"
#include "client/ocr/png_file.h"

#include <algorithm>
#include <system_error>

namespace vardant::ocr {

DebugImageWriter::DebugImageWriter() {
    thread_ = start_thread(
        "ocr-debug-images", [this] { run(); }, true);
}

DebugImageWriter::~DebugImageWriter() {
    {
        // Set under the lock, so the worker cannot miss it between testing its condition and going
        // to sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DebugImageWriter::write(std::filesystem::path path, cv::Mat image, Done done) {
    {
        std::lock_guard lock(mutex_);
        auto same_file =
            std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.path == path; });
        Job job{std::move(path), std::move(image), std::move(done)};
        if (same_file != jobs_.end()) {
            // Its file is about to be replaced: it only owes its report.
            Done superseded = std::move(same_file->done);
            jobs_.erase(same_file);
            Done later = std::move(job.done);
            job.done = [superseded = std::move(superseded),
                        later = std::move(later)](const std::string& error) {
                if (superseded) superseded(error);
                if (later) later(error);
            };
        }
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

// The busy flag matters because a job leaves the queue before it is written. Calling this from a
// Done callback would wait forever, as the worker would be waiting for itself.
void DebugImageWriter::flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
}

void DebugImageWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, everything written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Released so that callers can queue images during a slow encode.
        lock.unlock();
        write_now(job);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void DebugImageWriter::write_now(Job& job) {
    std::error_code ec;
    const auto found = written_.find(job.path);
    // Equal pixels are not enough: the file's time must also be unchanged, so a file deleted or
    // altered since is written again.
    if (found != written_.end() && same_pixels(found->second.image, job.image) &&
        std::filesystem::last_write_time(job.path, ec) == found->second.time && !ec) {
        if (job.done) job.done({});
        return;
    }
    const bool ok = write_png_atomically(job.path, job.image);
    if (ok) {
        const auto time = std::filesystem::last_write_time(job.path, ec);
        // Without a time the skip test above has nothing to compare, so the entry is dropped and
        // the next image is written in full.
        if (ec) {
            written_.erase(job.path);
        } else {
            written_[job.path] = Written{job.image, time};
        }
    } else {
        written_.erase(job.path);
    }
    if (job.done) job.done(ok ? std::string() : "could not write " + job.path.string());
}

}  // namespace vardant::ocr
