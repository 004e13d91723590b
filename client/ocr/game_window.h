#pragma once
// Finding the game's window by its title, through the platform's window
// finder: the Win32 walk on Windows, `xdotool search --name` elsewhere (see
// client/platform/game_window_finder.h for where the two disagree).
#include "client/core/constants.h"
#include "client/platform/game_window_finder.h"

#include <chrono>
#include <optional>
#include <string_view>

namespace vardant::ocr {

inline constexpr std::string_view GAME_WINDOW_TITLE_PREFIX = GAME_TITLE_PREFIX;
inline constexpr std::chrono::milliseconds XDOTOOL_TIMEOUT{5000};

// The game window's client area in screen coordinates.
using GameWindow = platform::WindowArea;

// The game's title prefix, with the detector's logger telling what the search saw.
platform::GameWindowRule game_window_rule();

std::optional<GameWindow> find_game_window();
// `timeout` applies to each of the two xdotool runs.
std::optional<GameWindow> find_game_window_linux(std::chrono::milliseconds timeout = XDOTOOL_TIMEOUT);

// Whether the game is the foreground window; always true under X11, where
// overlays are not drawn.
bool is_game_window_foreground();

}  // namespace vardant::ocr
