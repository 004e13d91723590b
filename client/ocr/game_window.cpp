#include "client/ocr/game_window.h"

#include "client/core/logger.h"
#include "client/core/unicode_text.h"
#include "client/ocr/text_utils.h"
#include "client/platform/process_runner.h"
#include "client/platform/windows/window_system.h"

#include <charconv>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace vardant::ocr {
namespace {

log::Logger& detector_log() { return log::get_logger("Detector"); }

bool is_game_title(std::string_view title) { return title.starts_with(GAME_WINDOW_TITLE_PREFIX); }

// A decimal integer, blanks around it allowed; anything else is an error that
// names the text.
template <class Int>
Int parse_integer(std::string_view text, std::string_view what) {
    const std::string_view trimmed = trim_white_space(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    Int value{};
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw std::runtime_error("invalid integer '" + std::string(text) + "' for " + std::string(what));
    }
    return value;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<GameWindow> lookup_with_xdotool(std::chrono::milliseconds timeout) {
    log::Logger& log = detector_log();
    const auto search = platform::run_process(
        {"xdotool", "search", "--name", std::string(GAME_WINDOW_TITLE_PREFIX)}, timeout);
    const std::string_view found = trim_white_space(search.stdout_text);
    if (search.exit_status != 0 || found.empty()) {
        log.warning("No matching window found via xdotool");
        return std::nullopt;
    }
    GameWindow window;
    window.window_id = parse_integer<std::int64_t>(split_lines(found).front(), "the window id");
    // The id goes back to xdotool as we format it, never as the raw output.
    const std::string id = std::to_string(window.window_id);
    const auto geometry = platform::run_process({"xdotool", "getwindowgeometry", "--shell", id}, timeout);
    if (geometry.exit_status != 0) {
        log.warning("xdotool getwindowgeometry failed for window {}", id);
        return std::nullopt;
    }
    for (std::string_view line : split_lines(trim_white_space(geometry.stdout_text))) {
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const int value = parse_integer<int>(line.substr(equals + 1), key);
        if (key == "X") window.x = value;
        if (key == "Y") window.y = value;
        if (key == "WIDTH") window.width = value;
        if (key == "HEIGHT") window.height = value;
    }
    if (window.width <= 0 || window.height <= 0) {
        log.warning("Invalid window geometry: {}x{}", window.width, window.height);
        return std::nullopt;
    }
    log.info("Found game window via xdotool: wid={} at ({},{}) {}x{}", id, window.x, window.y, window.width,
             window.height);
    return window;
}

}  // namespace

std::optional<GameWindow> _find_game_window() {
    if (platform::WindowSystem* windows = platform::native_window_system())
        return _find_game_window_win32(*windows);
    return _find_game_window_linux();
}

std::optional<GameWindow> _find_game_window_win32(platform::WindowSystem& windows) {
    log::Logger& log = detector_log();
    log.debug("Enumerating windows for '{}...'", GAME_WINDOW_TITLE_PREFIX);
    for (platform::WindowHandle handle : windows.enum_windows()) {
        if (!windows.is_window_visible(handle)) continue;
        const int length = windows.get_window_text_length(handle);
        if (length <= 0) continue;
        const std::string title = windows.get_window_text(handle, length + 1);
        if (!is_game_title(title)) continue;
        log.info("Found game window: '{}'", title);
        platform::WinRect rect;
        windows.get_client_rect(handle, rect);
        platform::WinPoint origin;
        windows.client_to_screen(handle, origin);
        GameWindow window{static_cast<std::int64_t>(handle), origin.x, origin.y, rect.right - rect.left,
                          rect.bottom - rect.top};
        log.debug("Client area: ({},{}) {}x{}", window.x, window.y, window.width, window.height);
        return window;
    }
    log.warning("No matching window found");
    return std::nullopt;
}

std::optional<GameWindow> _find_game_window_linux(std::chrono::milliseconds timeout) {
    try {
        return lookup_with_xdotool(timeout);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) {
            detector_log().warning(
                "xdotool not found — install it with your package manager (e.g. apt install xdotool)");
        } else {
            detector_log().warning("xdotool window search failed: {}", e.what());
        }
    } catch (const std::exception& e) {
        detector_log().warning("xdotool window search failed: {}", e.what());
    }
    return std::nullopt;
}

bool is_game_window_foreground() {
    platform::WindowSystem* windows = platform::native_window_system();
    return windows ? is_game_window_foreground_win32(*windows) : true;
}

bool is_game_window_foreground_win32(platform::WindowSystem& windows) {
    try {
        const platform::WindowHandle handle = windows.get_foreground_window();
        const int length = windows.get_window_text_length(handle);
        if (length <= 0) return false;
        return is_game_title(windows.get_window_text(handle, length + 1));
    } catch (...) {
        return false;
    }
}

}  // namespace vardant::ocr
