/*
 * Registers a spdlog sink for the lifetime of a LogCapture and stores each formatted record as one
 * string. The query methods work on a copy of the stored lines, so logging may go on meanwhile,
 * and an index they return refers to the lines as they stood at that call. wait_for() instead
 * sleeps inside the sink until a matching record arrives.
 */
#include "tests/support/log_capture.h"

#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "client/core/logger_sinks.h"

namespace vardant::test {

// Two locks are at work: the base class holds its own mutex around sink_it_(), which protects the
// formatter, while lines_mutex_ guards the stored lines. Readers therefore never wait for a record
// being formatted.
class LogCapture::Sink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<std::string> lines() const {
        std::lock_guard lock(lines_mutex_);
        return lines_;
    }
    bool wait_for(std::string_view line, std::chrono::milliseconds deadline) const {
        std::unique_lock lock(lines_mutex_);
        // The predicate is checked before sleeping and looks at all stored lines, so a line
        // captured before the call counts at once. To wait for a fresh occurrence, call clear()
        // before triggering it.
        return arrived_.wait_for(
            lock, deadline, [&] { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); });
    }
    void clear() {
        std::lock_guard lock(lines_mutex_);
        lines_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& record) override {
        spdlog::memory_buf_t buffer;
        formatter_->format(record, buffer);
        {
            std::lock_guard lock(lines_mutex_);
            lines_.emplace_back(buffer.data(), buffer.size());
        }
        // Notifies after the lock is released, so a woken waiter can take the mutex straight away.
        arrived_.notify_all();
    }
    void flush_() override {}

private:
    mutable std::mutex lines_mutex_;
    mutable std::condition_variable arrived_;
    std::vector<std::string> lines_;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { log::add_sink(sink_); }

LogCapture::~LogCapture() { log::remove_sink(sink_); }

std::vector<std::string> LogCapture::lines() const { return sink_->lines(); }

std::vector<std::string> LogCapture::lines_starting(std::string_view prefix) const {
    std::vector<std::string> found;
    // lines() returns a copy that lives as long as the loop, so moving strings out of it leaves
    // the sink's own lines intact.
    for (auto& line : lines()) {
        if (line.starts_with(prefix)) found.push_back(std::move(line));
    }
    return found;
}

std::optional<std::size_t> LogCapture::find(std::string_view line, std::size_t from) const {
    const auto all = lines();
    // A `from` at or past the end finds nothing and is no error.
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i] == line) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> LogCapture::find_containing(std::string_view fragment, std::size_t from) const {
    const auto all = lines();
    for (std::size_t i = from; i < all.size(); ++i) {
        if (all[i].find(fragment) != std::string::npos) return i;
    }
    return std::nullopt;
}

std::size_t LogCapture::count(std::string_view line) const {
    const auto all = lines();
    return static_cast<std::size_t>(std::count(all.begin(), all.end(), line));
}

bool LogCapture::wait_for(std::string_view line, std::chrono::milliseconds deadline) const {
    return sink_->wait_for(line, deadline);
}

void LogCapture::clear() { sink_->clear(); }

}  // namespace vardant::test
