#pragma once
// What the in-game overlays need to know and do about the desktop's windows,
// asked at task level: is the game in view, who is in front, make a window
// click-through, keep our windows on top, move the focus. One implementation
// per system that has a backend; where none exists the overlay layer gets no
// object at all and shows no overlays.
//
// Threads: game_view, make_click_through, keep_on_top, bring_to_front and
// give_focus_to_game on the GUI thread; in_front on any thread (the key
// filter's), so an implementation keeps no state that in_front changes.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "client/platform/native_window.h"
#include "client/platform/screen_grab.h"

namespace vardant::platform {

enum class InFront {
    nothing,      // no foreground window, or it could not be read
    our_overlay,  // one of the windows the caller named
    game,         // the foreground's title starts with the game's title prefix
    other,
};

struct GameViewQuery {
    // This process's visible overlays: never occluders, and "in front" when focused.
    std::vector<NativeWindow> visible_overlays;
    // The game window the previous answer found; 0 when none.
    NativeWindow cached_game = 0;
};

struct GameView {
    InFront in_front = InFront::nothing;
    // Not looked for after `nothing` or `our_overlay`; 0 when there is none.
    NativeWindow game = 0;
    bool minimised_or_cloaked = false;
    ScreenRect rect;
    // Looked at only when in_front is `other`: another program's window hides the game.
    bool covered = false;
};

struct ClickThrough {
    enum class Outcome { done, not_supported, failed };
    Outcome outcome = Outcome::not_supported;
    std::string reason;
};

enum class FrontResult { already_in_front, brought };

class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // One call per visibility poll. Throws std::runtime_error when a system call fails.
    virtual GameView game_view(const GameViewQuery& query) = 0;
    // One foreground read and at most one title read; a failed read answers `nothing`.
    virtual InFront in_front(std::span<const NativeWindow> ours) noexcept = 0;
    // "not_supported": nothing to do here, the caller logs nothing.
    virtual ClickThrough make_click_through(NativeWindow window) = 0;
    // Puts this process's stay-on-top windows back above other programs' ones
    // where no window manager does it.
    virtual void keep_on_top() = 0;
    // `raise_and_activate` runs where the system allows the window to take the
    // focus; nothing runs when the window is already in front.
    virtual FrontResult bring_to_front(NativeWindow window,
                                       const std::function<void()>& raise_and_activate) = 0;
    // Hands the focus back to the game window; false when none qualifies or the system refused.
    virtual bool give_focus_to_game() = 0;
    // True where the screen reader's captures of the game take whatever is
    // drawn over it (it grabs the screen rectangle the game covers), so a
    // window laid over the game would enter them. The safe answer unless a
    // backend knows better.
    virtual bool game_capture_includes_other_windows() const { return true; }
};

}  // namespace vardant::platform
