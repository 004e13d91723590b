#pragma once
// The spdlog side of the logger, for code that needs the sinks themselves:
// the ring of recent lines, and extra sinks such as the tests' capture sink.
// Everything else includes logger.h only.
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vardant::log {

// Formats records as "[Vardant.<Component>] <message>" followed by `line_end`.
std::unique_ptr<spdlog::formatter> make_line_formatter(std::string line_end);

// Keeps the last `size` formatted lines, oldest first, for crash reports.
class RecentLogHandler final : public spdlog::sinks::sink {
public:
    explicit RecentLogHandler(std::size_t size = 50);

    // Formats and appends the record; a record that cannot be formatted is
    // dropped and the ring keeps the lines it had.
    void log(const spdlog::details::log_msg& record) override;
    void flush() override {}
    void set_pattern(const std::string& pattern) override;
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override;

    std::vector<std::string> get_recent() const;

private:
    const std::size_t size_;
    mutable std::mutex mutex_;
    std::unique_ptr<spdlog::formatter> formatter_;
    std::deque<std::string> lines_;
};

// The sink receives every record that passes the root level, formatted as one
// line without a line end. Safe from any thread, before or after init.
void add_sink(std::shared_ptr<spdlog::sinks::sink> sink);
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink);

// init() with `console` in place of the stdout sink (benchmarks pass a null
// sink). Effective only if logging was not initialised yet.
void init_with_console(bool verbose, std::shared_ptr<spdlog::sinks::sink> console);

}  // namespace vardant::log
