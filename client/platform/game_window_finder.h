#pragma once
// Finding the game's window: the top-most visible window whose title passes
// the game's title rule, its client area in screen coordinates, and whether
// the game is the window in front. A finder tells what it saw through the
// rule's logger. One finder serves one thread at a time.
//
// Under X11, `xdotool search --name` does the search. It matches the prefix
// anywhere in a title and also lists unmapped windows, so the two systems can
// disagree on odd titles. Nothing is drawn over the game there, so the game
// always counts as in front.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vardant::platform {

struct GameWindowRule {
    std::string title_prefix;   // a title that starts with it is the game's
    std::string log_component;  // the logger that tells what the search saw
};

// A window's client area in screen coordinates.
struct WindowArea {
    std::int64_t window_id = 0;  // native handle on Windows, X11 window id elsewhere
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowArea&, const WindowArea&) = default;
};

class GameWindowFinder {
public:
    virtual ~GameWindowFinder() = default;
    // Nothing when no window passes the rule or the search failed; either is logged.
    virtual std::optional<WindowArea> find() = 0;
    virtual bool is_in_front() = 0;
};

// The system's finder. `timeout` bounds each command the search runs
// (xdotool runs twice).
std::unique_ptr<GameWindowFinder> make_game_window_finder(GameWindowRule rule,
                                                          std::chrono::milliseconds timeout);

}  // namespace vardant::platform
