/*
 * Locates the game by its title prefix and reports its client area in screen coordinates. find()
 * walks the windows anew at each call and keeps no handle, so a restarted game is found again;
 * is_in_front() needs no earlier find().
 */
#include "client/platform/windows/win32_game_window_finder.h"

#include <string>
#include <utility>

#include "client/platform/host_hooks.h"

namespace vardant::platform {

Win32GameWindowFinder::Win32GameWindowFinder(WindowSystem& windows, GameWindowRule rule)
    : windows_(windows), rule_(std::move(rule)) {}

// An empty title passes when the prefix is empty, so both callers rule that out themselves.
bool Win32GameWindowFinder::is_game_title(const std::string& title) const {
    return title.starts_with(rule_.title_prefix);
}

// Empty for a window without a title.
std::string Win32GameWindowFinder::title_of(WindowHandle window) { return window_title(windows_, window); }

std::optional<WindowArea> Win32GameWindowFinder::find() {
    const std::string& log = rule_.log_component;
    log_line(LogLevel::debug, log, "Enumerating windows for '" + rule_.title_prefix + "...'");
    for (const WindowHandle handle : windows_.enum_windows()) {
        if (!windows_.is_window_visible(handle)) continue;
        const std::string title = title_of(handle);
        if (title.empty() || !is_game_title(title)) continue;
        log_line(LogLevel::info, log, "Found game window: '" + title + "'");
        // Starts as zeros, and a failed call leaves it so: the area then has width and height 0.
        WinRect rect;
        windows_.get_client_rect(handle, rect);
        // Client coordinates start at 0,0; converting that point gives the screen corner, so an
        // 800 by 600 area at 100,130 becomes 100, 130, 800, 600.
        WinPoint origin;
        windows_.client_to_screen(handle, origin);
        const WindowArea area{static_cast<std::int64_t>(handle), origin.x, origin.y, rect.right - rect.left,
                              rect.bottom - rect.top};
        log_line(LogLevel::debug, log,
                 "Client area: (" + std::to_string(area.x) + "," + std::to_string(area.y) + ") " +
                     std::to_string(area.width) + "x" + std::to_string(area.height));
        return area;
    }
    log_line(LogLevel::warning, log, "No matching window found");
    return std::nullopt;
}

bool Win32GameWindowFinder::is_in_front() {
    try {
        const std::string title = title_of(windows_.get_foreground_window());
        return !title.empty() && is_game_title(title);
    } catch (...) {
        return false;
    }
}

}  // namespace vardant::platform
