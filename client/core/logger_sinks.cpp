/*
 * Turns spdlog records into single text lines and keeps the newest of them in memory. Each record
 * is formatted, stripped of its line end and appended to a bounded deque under one mutex, which
 * readers also take before they copy the lines out.
 */
#include "client/core/logger_sinks.h"

#include <spdlog/pattern_formatter.h>

namespace vardant::log {

std::unique_ptr<spdlog::formatter> make_line_formatter(std::string line_end) {
    return std::make_unique<spdlog::pattern_formatter>("[%n] %v", spdlog::pattern_time_type::local,
                                                       std::move(line_end));
}

RecentLogHandler::RecentLogHandler(std::size_t size) : size_(size), formatter_(make_line_formatter("")) {}

void RecentLogHandler::log(const spdlog::details::log_msg& record) {
    try {
        spdlog::memory_buf_t buffer;
        // Held from formatting to appending, because set_formatter may replace the formatter from
        // another thread.
        std::lock_guard lock(mutex_);
        formatter_->format(record, buffer);
        std::string line(buffer.data(), buffer.size());
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A size of 0 would make the next test true for an empty deque, and pop_front on that is
        // undefined.
        if (size_ == 0) return;
        if (lines_.size() == size_) lines_.pop_front();
        lines_.push_back(std::move(line));
    } catch (...) {
        // A crash report must not fail because one record could not be kept.
    }
}

void RecentLogHandler::set_pattern(const std::string& pattern) {
    set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern));
}

void RecentLogHandler::set_formatter(std::unique_ptr<spdlog::formatter> formatter) {
    std::lock_guard lock(mutex_);
    formatter_ = std::move(formatter);
}

std::vector<std::string> RecentLogHandler::get_recent() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

}  // namespace vardant::log
