#pragma once
// Finding the game's window by its title. On Windows the top-level windows are
// walked in z-order and the first visible one whose title starts with the
// prefix wins; elsewhere `xdotool search --name` finds it. Note that xdotool
// matches the pattern anywhere in a title and also lists unmapped windows, so
// the two paths can disagree on odd titles.
#include "client/core/constants.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vardant::platform {
class WindowSystem;
}

namespace vardant::ocr {

inline constexpr std::string_view GAME_WINDOW_TITLE_PREFIX = GAME_TITLE_PREFIX;
inline constexpr std::chrono::milliseconds XDOTOOL_TIMEOUT{5000};

// The game window's client area in screen coordinates.
struct GameWindow {
    std::int64_t window_id = 0;  // native handle on Windows, X11 window id elsewhere
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const GameWindow&, const GameWindow&) = default;
};

// The Windows walk where the system offers one, else the xdotool path.
std::optional<GameWindow> _find_game_window();
std::optional<GameWindow> _find_game_window_win32(platform::WindowSystem& windows);
// `timeout` applies to each of the two xdotool runs.
std::optional<GameWindow> _find_game_window_linux(std::chrono::milliseconds timeout = XDOTOOL_TIMEOUT);

// Whether the game is the foreground window; always true without a Windows
// windowing system, where overlays are not drawn.
bool is_game_window_foreground();
bool is_game_window_foreground_win32(platform::WindowSystem& windows);

}  // namespace vardant::ocr
