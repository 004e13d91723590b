/*
 * Carries messages from named loggers to one shared set of sinks. A Logger checks the global
 * level, escapes control characters and hands the record to the root sink, which passes it on to
 * the console, the buffer of recent lines, log files and whatever add_sink attached. Loggers can
 * be taken and sinks attached before initialisation, but the level starts at off, so messages are
 * dropped until init or init_with_console has run. The state and the logger registry are each
 * built on first use and shared by all threads.
 */
#include "client/core/logger.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "client/core/logger_sinks.h"
#include "client/core/platform_host.h"

namespace vardant::log {
namespace {

// Never destroyed: loggers are taken during static initialisation and used by
// daemon threads until the process ends without running destructors.
struct State {
    std::shared_ptr<spdlog::sinks::dist_sink_mt> root = std::make_shared<spdlog::sinks::dist_sink_mt>();
    std::atomic<int> level{static_cast<int>(Level::off)};
    std::once_flag initialised;
    std::atomic<bool> ready{false};
    std::shared_ptr<RecentLogHandler> ring;  // written once, before `ready`
};

State& state() {
    static State* const instance = new State;
    return *instance;
}

// The mutex guards the map, not the loggers in it. Each Logger has its own heap block, so
// references given out by get_logger stay valid as the map grows.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<Logger>, std::less<>> loggers;
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
        case Level::debug:
            return spdlog::level::debug;
        case Level::info:
            return spdlog::level::info;
        case Level::warning:
            return spdlog::level::warn;
        case Level::error:
            return spdlog::level::err;
        case Level::off:
            break;
    }
    return spdlog::level::off;
}

// Tab is kept, but a line feed is escaped, so one message cannot pass for several lines. The last
// test finds C1 controls, encoded as 0xc2 and 0x80 to 0x9f; 0xc2 0xa0, a no-break space, is left
// alone.
bool needs_escape(unsigned char byte, unsigned char next) {
    if (byte < 0x20) return byte != '\t';
    if (byte == 0x7f) return true;
    return byte == 0xc2 && next >= 0x80 && next <= 0x9f;
}

bool has_control_characters(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // At the end of the text 0 stands in for the next byte, which matches no C1 range.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (needs_escape(static_cast<unsigned char>(text[i]), next)) return true;
    }
    return false;
}

// A rotating file whose every line reaches the disk at once, so the file
// holds what happened up to a crash. spdlog's rotating sink is final: this
// one holds it and flushes after each line.
class LineFlushedFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    LineFlushedFileSink(const std::filesystem::path& path, std::size_t max_bytes, std::size_t kept)
        : file_(path.string(), max_bytes, kept) {}

protected:
    // base_sink calls this with its mutex held, which is why the single-threaded file sink is
    // enough.
    void sink_it_(const spdlog::details::log_msg& record) override {
        file_.log(record);
        file_.flush();
    }
    void flush_() override { file_.flush(); }
    void set_pattern_(const std::string& pattern) override { file_.set_pattern(pattern); }
    // Records reach the inner sink unformatted, so it must be the one that gets the formatter.
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
        file_.set_formatter(std::move(formatter));
    }

private:
    spdlog::sinks::rotating_file_sink_st file_;
};

}  // namespace

Logger::Logger(std::string full_name) : name_(std::move(full_name)) {}

bool Logger::enabled(Level level) const {
    return static_cast<int>(level) >= state().level.load(std::memory_order_relaxed);
}

void Logger::write(Level level, std::string_view message) {
    // Level::off equals the starting threshold and would pass enabled(), so it is turned away
    // separately.
    if (!enabled(level) || level == Level::off) return;
    try {
        // Declared outside the branch because `message` may come to view it, and the record refers
        // to that text until log() returns. Text without control characters is passed on uncopied.
        std::string escaped;
        if (has_control_characters(message)) {
            escaped = escape_control_characters(message);
            message = escaped;
        }
        spdlog::details::log_msg record(name_, to_spdlog(level), message);
        state().root->log(record);
    } catch (...) {
        // Logging never takes the caller down.
    }
}

void Logger::write_keeping_line_feeds(Level level, std::string_view message) {
    if (!enabled(level) || level == Level::off) return;
    try {
        std::string kept;
        kept.reserve(message.size());
        // The `<=` gives a trailing line feed its last, empty piece: "a\n" yields "a" and "",
        // joined again as "a\n". When no line feed is left, `end` is clamped to the size and
        // `start` moves past it, ending the loop.
        for (size_t start = 0; start <= message.size();) {
            const auto end = std::min(message.find('\n', start), message.size());
            if (start > 0) kept += '\n';
            kept += escape_control_characters(message.substr(start, end - start));
            start = end + 1;
        }
        spdlog::details::log_msg record(name_, to_spdlog(level), kept);
        state().root->log(record);
    } catch (...) {
        // Logging never takes the caller down.
    }
}

void init_with_console(bool verbose, std::shared_ptr<spdlog::sinks::sink> console) {
    connect_platform_host();
    State& s = state();
    // Only the first call has an effect here; a later console and `verbose` are ignored.
    std::call_once(s.initialised, [&] {
        console->set_formatter(make_line_formatter("\n"));
        s.root->add_sink(std::move(console));
        s.ring = std::make_shared<RecentLogHandler>();
        s.root->add_sink(s.ring);
        // Stored after `ring` is set, so a thread that reads `ready` as true can use the ring
        // without a lock. The level opens last, once both sinks are attached.
        s.ready.store(true, std::memory_order_release);
        s.level.store(static_cast<int>(verbose ? Level::debug : Level::warning), std::memory_order_release);
    });
}

void init(bool verbose) {
    // Avoids building a stdout sink that init_with_console would then discard.
    if (is_initialised()) return;
    // spdlog's stdout sink flushes after every line, so piped output is never held back.
    init_with_console(verbose, std::make_shared<spdlog::sinks::stdout_sink_mt>());
}

bool is_initialised() { return state().ready.load(std::memory_order_acquire); }

Logger& get_logger(std::string_view name) {
    std::string full_name = "Vardant.";
    full_name += name;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.loggers.find(full_name);
    if (found == r.loggers.end()) {
        // The logger takes a copy of the name before the next line moves the name into the map
        // key.
        auto logger = std::make_unique<Logger>(full_name);
        found = r.loggers.emplace(std::move(full_name), std::move(logger)).first;
    }
    return *found->second;
}

std::vector<std::string> get_recent_logs() {
    State& s = state();
    if (!s.ready.load(std::memory_order_acquire)) return {};
    return s.ring->get_recent();
}

void flush() {
    try {
        state().root->flush();
    } catch (...) {
        // Nothing left to report a failing flush to.
    }
}

// Failures to create the folder or open the file are reported through the sinks already attached
// and as false. Before initialisation that warning is dropped, so the result is the only sign.
bool add_log_file(const std::filesystem::path& path) {
    try {
        std::filesystem::create_directories(path.parent_path());
        // At most two rotated older files are kept beside the current one.
        auto file = std::make_shared<LineFlushedFileSink>(path, LOG_FILE_MAX_BYTES, 2);
        file->set_formatter(make_line_formatter("\n"));
        state().root->add_sink(std::move(file));
        return true;
    } catch (const std::exception& error) {
        get_logger("Logger").warning("Cannot write the log file {}: {}", path.string(), error.what());
        return false;
    }
}

void add_sink(std::shared_ptr<spdlog::sinks::sink> sink) {
    // These sinks get lines without a line end, unlike the console and log files. The formatter is
    // set before the sink joins the root, so its first record already has the right form.
    sink->set_formatter(make_line_formatter(""));
    state().root->add_sink(std::move(sink));
}

// The sink is matched by pointer, so the caller must keep the one it passed to add_sink.
void remove_sink(const std::shared_ptr<spdlog::sinks::sink>& sink) { state().root->remove_sink(sink); }

std::string escape_control_characters(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (!needs_escape(byte, next)) {
            out += static_cast<char>(byte);
            continue;
        }
        // A C1 control is two bytes in UTF-8; its escape names the code point.
        const unsigned char code = byte == 0xc2 ? next : byte;
        // Here 0xc2 can only begin a C1 control, so its second byte is consumed with it: 0xc2 0x85
        // becomes \x85. Without the skip, a stray 0x85 byte would follow the escape and break the
        // UTF-8.
        if (byte == 0xc2) ++i;
        out += "\\x";
        out += hex[code >> 4];
        out += hex[code & 0x0f];
    }
    return out;
}

}  // namespace vardant::log
