/*
 * Looks the game's window up by title through the platform's finder. Each call builds a new finder
 * from the same rule, uses it once and drops it, so no search result is kept here between calls.
 */
#include "client/ocr/game_window.h"

#include <memory>
#include <string>

namespace vardant::ocr {
namespace {

std::unique_ptr<platform::GameWindowFinder> system_finder(std::chrono::milliseconds timeout) {
    return platform::make_game_window_finder(game_window_rule(), timeout);
}

}  // namespace

platform::GameWindowRule game_window_rule() { return {std::string(GAME_WINDOW_TITLE_PREFIX), "Detector"}; }

std::optional<GameWindow> find_game_window() { return system_finder(XDOTOOL_TIMEOUT)->find(); }

std::optional<GameWindow> find_game_window_linux(std::chrono::milliseconds timeout) {
    return system_finder(timeout)->find();
}

bool is_game_window_foreground() { return system_finder(XDOTOOL_TIMEOUT)->is_in_front(); }

}  // namespace vardant::ocr
