// The game window's lookup under X11, through xdotool: `search --name` for the
// window id, then `getwindowgeometry --shell` for its client area.
#include "client/platform/game_window_finder.h"

#include <charconv>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include "client/platform/host_hooks.h"
#include "client/platform/process_runner.h"

namespace vardant::platform {
namespace {

// Returns a view into the caller's text, so that text must outlive the result. For " 42\n" the
// first non-blank is at 1 and the last at 2, giving length 2 - 1 + 1 = 2, "42".
std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    // Text of blanks alone ends here, since substr would throw on npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// A decimal integer in xdotool's output, blanks around it allowed; anything
// else is an error that names the text.
template <class Int>
Int read_integer(std::string_view text, std::string_view what) {
    std::string_view digits = trim_blanks(text);
    // from_chars accepts a minus sign but no plus, so a leading plus is dropped first.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    Int value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing must use up the whole text: "12px" stops at 'p' and is refused, as is a number too
    // large for Int.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw std::runtime_error("invalid integer '" + std::string(text) + "' for " + std::string(what));
    }
    return value;
}

// The lines are views into `text`, without their "\n" or "\r\n". "a\r\nb\n" gives "a" and "b": a
// final newline adds no empty line, and empty text gives an empty list.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

class XdotoolWindowFinder final : public GameWindowFinder {
public:
    XdotoolWindowFinder(GameWindowRule rule, std::chrono::milliseconds timeout)
        : rule_(std::move(rule)), timeout_(timeout) {}

    std::optional<WindowArea> find() override {
        // Failures of either command and unreadable numbers from lookup() end here as a warning
        // and an empty result, so they do not reach the caller as exceptions. The system_error
        // handler has to come before the one for std::exception, its base class, or the install
        // hint would never be chosen.
        try {
            return lookup();
        } catch (const std::system_error& e) {
            if (e.code() == std::errc::no_such_file_or_directory) {
                warn("xdotool not found — install it with your package manager (e.g. apt install xdotool)");
            } else {
                warn(std::string("xdotool window search failed: ") + e.what());
            }
        } catch (const std::exception& e) {
            warn(std::string("xdotool window search failed: ") + e.what());
        }
        return std::nullopt;
    }

    // A constant answer that asks nothing of xdotool, so it says nothing about whether find() has
    // succeeded.
    bool is_in_front() override { return true; }

private:
    void warn(const std::string& message) const { log_line(LogLevel::warning, rule_.log_component, message); }

    // Runs two commands in turn, each with the full timeout_, so one lookup can take up to about
    // twice that time.
    std::optional<WindowArea> lookup() {
        const auto search = run_process({"xdotool", "search", "--name", rule_.title_prefix}, timeout_);
        const std::string_view found = trim_blanks(search.stdout_text);
        // Past this check `found` holds at least one non-blank character, which is what makes
        // front() below valid.
        if (search.exit_status != 0 || found.empty()) {
            warn("No matching window found via xdotool");
            return std::nullopt;
        }
        WindowArea window;
        // With several matches, one id per line, the first wins: "123\n456" selects window 123.
        window.window_id = read_integer<std::int64_t>(split_lines(found).front(), "the window id");
        // The id goes back to xdotool as we format it, never as the raw output.
        const std::string id = std::to_string(window.window_id);
        const auto geometry = run_process({"xdotool", "getwindowgeometry", "--shell", id}, timeout_);
        if (geometry.exit_status != 0) {
            warn("xdotool getwindowgeometry failed for window " + id);
            return std::nullopt;
        }
        // Lines have the form KEY=number, so "X=100" splits at 1 into "X" and 100. The number is
        // parsed before the key is compared, so a non-numeric value fails the lookup even under a
        // key that is not used here.
        for (const std::string_view line : split_lines(trim_blanks(geometry.stdout_text))) {
            const auto equals = line.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view key = line.substr(0, equals);
            const int value = read_integer<int>(line.substr(equals + 1), key);
            if (key == "X") window.x = value;
            if (key == "Y") window.y = value;
            if (key == "WIDTH") window.width = value;
            if (key == "HEIGHT") window.height = value;
        }
        // Only the size is checked; x and y may be negative, as for a window partly beyond the
        // left or top edge.
        if (window.width <= 0 || window.height <= 0) {
            warn("Invalid window geometry: " + std::to_string(window.width) + "x" +
                 std::to_string(window.height));
            return std::nullopt;
        }
        log_line(LogLevel::info, rule_.log_component,
                 "Found game window via xdotool: wid=" + id + " at (" + std::to_string(window.x) + "," +
                     std::to_string(window.y) + ") " + std::to_string(window.width) + "x" +
                     std::to_string(window.height));
        return window;
    }

    GameWindowRule rule_;
    // Limit for each xdotool run, not for a whole find().
    std::chrono::milliseconds timeout_;
};

}  // namespace

std::unique_ptr<GameWindowFinder> make_game_window_finder(GameWindowRule rule,
                                                          std::chrono::milliseconds timeout) {
    return std::make_unique<XdotoolWindowFinder>(std::move(rule), timeout);
}

}  // namespace vardant::platform
