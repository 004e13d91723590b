#pragma once
// Collects the log lines written while the object lives, as they appear on
// stdout without the line end: "[Vardant.<Component>] <message>". Only
// records that pass the root level arrive, so a test that checks info or debug
// lines calls log::init(true) first (logging is initialised once per process).
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    // Index of the first line equal to `line`, searching from `from`.
    std::optional<std::size_t> find(std::string_view line, std::size_t from = 0) const;
    // Index of the first line containing `fragment`, searching from `from`.
    std::optional<std::size_t> find_containing(std::string_view fragment, std::size_t from = 0) const;
    bool contains(std::string_view line) const { return find(line).has_value(); }
    std::size_t count(std::string_view line) const;
    // The lines that start with `prefix`, in order.
    std::vector<std::string> lines_starting(std::string_view prefix) const;
    // True once a line equal to `line` was captured; false when `deadline` passed first.
    bool wait_for(std::string_view line, std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;
    void clear();

    class Sink;

private:
    std::shared_ptr<Sink> sink_;
};

}  // namespace vardant::test
