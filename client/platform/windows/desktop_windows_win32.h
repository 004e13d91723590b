#pragma once
// The overlays' desktop service on Windows: the visibility test, the focus
// steps and click-through as Win32 calls over the WindowSystem seam. It keeps
// no state besides its constants and this process's id, so in_front may run
// on the key filter's thread while the GUI thread polls.
#include <cstdint>
#include <string>

#include "client/platform/desktop_windows.h"
#include "client/platform/windows/window_system.h"

namespace vardant::platform {

class DesktopWindowsWin32 : public DesktopWindows {
public:
    static constexpr int kGwlExStyle = -20;
    static constexpr unsigned kGwHwndNext = 2;
    static constexpr std::int32_t kWsExToolWindow = 128;
    static constexpr std::int32_t kWsExNoActivate = 134217728;
    static constexpr unsigned kDwmwaCloaked = 14;
    static constexpr int kClassNameBuffer = 64;
    static constexpr std::int32_t kWsExLayered = 0x80000;
    static constexpr std::int32_t kWsExTransparent = 0x20;

    // `title_prefix` names the game window (the start of its title).
    DesktopWindowsWin32(WindowSystem& windows, std::string title_prefix);

    GameView game_view(const GameViewQuery& query) override;
    InFront in_front(std::span<const NativeWindow> ours) noexcept override;
    ClickThrough make_click_through(NativeWindow window) override;
    void keep_on_top() override {}  // the system keeps topmost windows on top
    FrontResult bring_to_front(NativeWindow window, const std::function<void()>& raise_and_activate) override;
    bool give_focus_to_game() override;
    // The reader captures the game's own window, whatever lies over it.
    bool game_capture_includes_other_windows() const override { return false; }

private:
    bool is_game_title(const std::string& title) const;
    WindowHandle find_game(WindowHandle cached);
    bool occluded(WindowHandle game, const WinRect& game_rect, const std::vector<NativeWindow>& ours);
    bool is_occluder(WindowHandle window, const WinRect& game_rect);

    WindowSystem& windows_;
    std::string title_prefix_;
    std::uint32_t own_pid_;
};

}  // namespace vardant::platform
