#pragma once
// Named loggers under the program root "Vardant". Lines go to stdout as
// "[Vardant.<Component>] <message>", flushed after each line, and into a ring
// of the last 50 lines for crash reports; the windowed program, whose user
// sees no standard output, also adds a log file.
//
// Messages use fmt's "{}" placeholders. A real shown in a message goes through
// format_shortest (fmt would write 2.0 as "2"). Control characters in the
// final message are escaped as \xNN, so outside text cannot drive a terminal.
// Never log tokens, authorisation codes, passwords or Authorization headers.
#include <fmt/format.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::log {

enum class Level : int { debug = 10, info = 20, warning = 30, error = 40, off = 100 };

class Logger {
public:
    explicit Logger(std::string full_name);
    const std::string& name() const { return name_; }
    bool enabled(Level level) const;

    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) {
        log(Level::debug, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) {
        log(Level::info, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void warning(fmt::format_string<Args...> format, Args&&... args) {
        log(Level::warning, format, std::forward<Args>(args)...);
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) {
        log(Level::error, format, std::forward<Args>(args)...);
    }

    template <class... Args>
    void log(Level level, fmt::format_string<Args...> format, Args&&... args) {
        if (!enabled(level)) return;  // below the level: nothing is formatted
        try {
            write(level, fmt::vformat(format, fmt::make_format_args(args...)));
        } catch (...) {
            // A record that cannot be formatted is dropped; logging never throws.
        }
    }
    // An already formatted message.
    void write(Level level, std::string_view message);
    // The one record whose line feeds are part of its text (an earlier run's
    // update log); every other control character is still escaped.
    void write_keeping_line_feeds(Level level, std::string_view message);

private:
    std::string name_;
};

// Effective only on its first call: debug with `verbose`, warning otherwise.
// Before it, every record is dropped.
void init(bool verbose = false);
bool is_initialised();

// The logger "Vardant." + name; works before init and during static
// initialisation. Loggers live for the whole process.
Logger& get_logger(std::string_view name);

// The ring's lines, oldest first; empty before init.
std::vector<std::string> get_recent_logs();

// Flushes every sink (exit_process calls it).
void flush();

// From now on every line also goes to `path` (its folder made when missing),
// flushed after each line. A file that grows past LOG_FILE_MAX_BYTES is moved
// aside as "<stem>.1<ext>" (the older one before it as ".2", the oldest
// dropped), so the log never fills the disk. False, with a warning, when the
// file cannot be opened; the other sinks go on.
inline constexpr std::size_t LOG_FILE_MAX_BYTES = 5 * 1024 * 1024;
bool add_log_file(const std::filesystem::path& path);

// Escapes C0 controls except tab, DEL and C1 controls as \xNN.
std::string escape_control_characters(std::string_view text);

}  // namespace vardant::log
