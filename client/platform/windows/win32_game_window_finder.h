#pragma once
// The Windows steps of the game window's lookup: top-level windows are walked
// in z-order and the first visible one whose title starts with the rule's
// prefix wins; the game is in front when the foreground window's title
// starts with it.
#include "client/platform/game_window_finder.h"
#include "client/platform/windows/window_system.h"

namespace vardant::platform {

class Win32GameWindowFinder final : public GameWindowFinder {
public:
    Win32GameWindowFinder(WindowSystem& windows, GameWindowRule rule);

    std::optional<WindowArea> find() override;
    // False also when a call fails.
    bool is_in_front() override;

private:
    bool is_game_title(const std::string& title) const;
    std::string title_of(WindowHandle window);

    WindowSystem& windows_;
    GameWindowRule rule_;
};

}  // namespace vardant::platform
