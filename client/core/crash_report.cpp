// The text of a crash report and the name of its file.
#include "client/core/crash_handler.h"

#include "client/core/chat_time.h"

#include <fmt/format.h>

#include <algorithm>

namespace vardant::crash_handler {

namespace {

const std::string kRule(40, '=');
const std::string kSectionRule(40, '-');

// Replaces every occurrence in place, left to right. An empty `from` matches at every position, so
// without the early return the loop would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string sanitize(std::string_view text, std::string_view home) {
    std::string result(text);
    // A bare "~" names no real folder; replacing it would alter unrelated tildes in the text.
    if (home.empty() || home == "~") return result;
    replace_all(result, home, "...");
    std::string forward(home);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    // Catches paths written with forward slashes: with home C:\Users\x, "C:/Users/x/a.db" becomes
    // ".../a.db". Skipped when home has no backslash, since the first pass already covered it.
    if (forward != home) replace_all(result, forward, "...");
    return result;
}

// Collects the report as lines, then joins them, so sections can be added without tracking
// newlines.
std::string build_report(const ReportInput& input) {
    std::vector<std::string> lines{
        "Vardant Crash Report",
        kRule,
        "Version:   " + input.version,
        "Timestamp: " + input.timestamp,
        "Runtime:   " + input.runtime_version,
        "Qt:        " + input.qt_version,
        "Platform:  " + input.platform,
    };
    if (input.thread_name) lines.push_back("Thread:    " + *input.thread_name);
    lines.insert(lines.end(),
                 {
                     "",
                     "Exception",
                     kSectionRule,
                     "Type:    " + input.type,
                     "Message: " + sanitize(input.message, input.home),
                     "",
                     // No stack trace is captured: the empty lines before and after its place both stay.
                     "",
                     "Active Threads",
                     kSectionRule,
                 });
    for (const auto& thread : input.threads) {
        // Gives "  - main (alive)" or "  - io (dead, daemon)".
        lines.push_back(fmt::format("  - {} ({}{})", thread.name, thread.alive ? "alive" : "dead",
                                    thread.daemon ? ", daemon" : ""));
    }
    lines.insert(lines.end(), {"", "Recent Log Messages", kSectionRule});
    if (input.recent_logs.empty()) lines.push_back("  (no log messages captured)");
    for (const auto& line : input.recent_logs) lines.push_back("  " + sanitize(line, input.home));

    std::string report;
    for (const auto& line : lines) {
        // Compares addresses, not text, so repeated empty lines still get their newline; the
        // report ends without one.
        if (&line != &lines.front()) report += '\n';
        report += line;
    }
    return report;
}

// Zero padding makes names sort by time: 2024, 3, 5, 7, 8, 9 gives
// vardant-crash-20240305-070809.txt. Reports within the same second share a name.
std::string crash_file_name(int year, int month, int day, int hour, int minute, int second) {
    return fmt::format("vardant-crash-{:04d}{:02d}{:02d}-{:02d}{:02d}{:02d}.txt", year, month, day, hour,
                       minute, second);
}

std::string crash_file_name(const ChatTime& local) {
    return crash_file_name(local.year(), local.month(), local.day(), local.hour(), local.minute(),
                           local.second());
}

}  // namespace vardant::crash_handler
