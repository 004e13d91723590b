/*
 * Decides what stands in front of the user, whether the game can be seen, and moves the focus,
 * with the start of a window's title as the mark of the game. game_view takes the foreground
 * window, finds the game, rules out a minimised or cloaked one, and walks the z-order for a
 * covering window only when neither an overlay nor the game is in front. in_front stops at the
 * foreground window and turns a thrown error into an answer, while game_view lets errors through
 * to its caller.
 */
#include "client/platform/windows/desktop_windows_win32.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>

#include "client/platform/occluder_rules.h"

namespace vardant::platform {

namespace {

// Desktop, task bars and start menu: never in front of the game.
constexpr std::array<std::string_view, 5> SYSTEM_CLASSES = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                            "DV2ControlHost", "Shell_SecondaryTrayWnd"};

bool contains(std::span<const NativeWindow> windows, WindowHandle window) {
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

EdgeRect edges(const WinRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

DesktopWindowsWin32::DesktopWindowsWin32(WindowSystem& windows, std::string title_prefix)
    : windows_(windows), title_prefix_(std::move(title_prefix)), own_pid_(windows.get_current_process_id()) {}

// The empty test matters when the prefix is empty too: every string starts with an empty one, so
// untitled windows would pass as the game.
bool DesktopWindowsWin32::is_game_title(const std::string& title) const {
    return !title.empty() && title.starts_with(title_prefix_);
}

// A cached handle is kept on visibility alone, without reading its title again. With 0 or a hidden
// window the z-order is walked from the top, and the first visible title match wins.
WindowHandle DesktopWindowsWin32::find_game(WindowHandle cached) {
    if (cached != 0 && windows_.is_window_visible(cached)) return cached;
    for (WindowHandle w = windows_.get_top_window(); w != 0; w = windows_.get_window(w, kGwHwndNext)) {
        if (windows_.is_window_visible(w) && is_game_title(window_title(windows_, w))) return w;
    }
    return 0;
}

GameView DesktopWindowsWin32::game_view(const GameViewQuery& query) {
    GameView view;
    const WindowHandle foreground = windows_.get_foreground_window();
    if (foreground == 0) return view;  // nothing
    // Tested before the game is looked up, so with an overlay in front the view carries no game
    // handle, rectangle or cover state.
    if (contains(query.visible_overlays, foreground)) {
        view.in_front = InFront::our_overlay;
        return view;
    }
    // Provisional: it stands for the early returns below until the foreground title turns out to
    // be the game's.
    view.in_front = InFront::other;
    view.game = find_game(query.cached_game);
    if (view.game == 0) return view;

    // A minimised game keeps a rectangle far off the screens and a cloaked one
    // sits on another desktop: out of view either way, whatever covers them.
    std::uint32_t cloaked = 0;
    const bool iconic = windows_.is_iconic(view.game);
    if (!iconic && !windows_.dwm_get_window_attribute(view.game, kDwmwaCloaked, cloaked)) cloaked = 0;
    if (iconic || cloaked != 0) {
        view.minimised_or_cloaked = true;
        return view;
    }
    WinRect rect;
    if (!windows_.get_window_rect(view.game, rect)) throw std::runtime_error("GetWindowRect failed");
    // Edges become position and size: 100, 50, 900, 650 gives 100, 50, 800, 600.
    view.rect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};

    // Compared by title, not by handle, so another window with the prefix also counts as the game
    // in front.
    if (is_game_title(window_title(windows_, foreground))) {
        view.in_front = InFront::game;
        return view;
    }
    view.covered = occluded(view.game, rect, query.visible_overlays);
    return view;
}

// Only windows above the game can cover it, so the walk ends there. Each window is judged alone:
// partial covers by several windows are not added up.
bool DesktopWindowsWin32::occluded(WindowHandle game, const WinRect& game_rect,
                                   const std::vector<NativeWindow>& ours) {
    for (WindowHandle w = windows_.get_top_window(); w != 0; w = windows_.get_window(w, kGwHwndNext)) {
        if (w == game) return false;
        if (contains(ours, w)) continue;
        if (is_occluder(w, game_rect)) return true;
    }
    return false;
}

// The rules in order; the first that fails ends the test.
bool DesktopWindowsWin32::is_occluder(WindowHandle w, const WinRect& game_rect) {
    if (!windows_.is_window_visible(w) || windows_.is_iconic(w)) return false;
    std::uint32_t process_id = 0;
    windows_.get_window_thread_process_id(w, process_id);
    // Catches windows of this process that the caller did not list as overlays.
    if (process_id == own_pid_) return false;
    std::uint32_t cloaked = 0;
    // A failed read counts as not cloaked, so the window stays a candidate for the rules below.
    if (!windows_.dwm_get_window_attribute(w, kDwmwaCloaked, cloaked)) cloaked = 0;
    if (cloaked != 0) return false;
    if (window_title(windows_, w).empty()) return false;
    const std::int32_t ex_style = windows_.get_window_long(w, kGwlExStyle);
    if ((ex_style & kWsExToolWindow) != 0 || (ex_style & kWsExNoActivate) != 0) return false;
    const std::string class_name = windows_.get_class_name(w, kClassNameBuffer);
    if (std::find(SYSTEM_CLASSES.begin(), SYSTEM_CLASSES.end(), class_name) != SYSTEM_CLASSES.end())
        return false;
    WinRect rect;
    if (!windows_.get_window_rect(w, rect)) throw std::runtime_error("GetWindowRect failed");
    return large_enough_to_cover(edges(rect)) && overlaps_enough(edges(rect), edges(game_rect));
}

// Overlays are tested before the title, so an overlay whose own title starts with the prefix is
// not taken for the game. The catch keeps the noexcept promise.
InFront DesktopWindowsWin32::in_front(std::span<const NativeWindow> ours) noexcept {
    try {
        const WindowHandle foreground = windows_.get_foreground_window();
        if (foreground == 0) return InFront::nothing;
        if (contains(ours, foreground)) return InFront::our_overlay;
        return is_game_title(window_title(windows_, foreground)) ? InFront::game : InFront::other;
    } catch (...) {
        return InFront::nothing;
    }
}

ClickThrough DesktopWindowsWin32::make_click_through(NativeWindow window) {
    // The write replaces the whole style value, so the old bits are read and kept; without them
    // the window would lose its other extended styles.
    const std::int32_t style = windows_.get_window_long(window, kGwlExStyle);
    if (!windows_.set_window_long(window, kGwlExStyle, style | kWsExLayered | kWsExTransparent))
        return {ClickThrough::Outcome::failed, "SetWindowLongW failed"};
    return {ClickThrough::Outcome::done, {}};
}

FrontResult DesktopWindowsWin32::bring_to_front(NativeWindow window,
                                                const std::function<void()>& raise_and_activate) {
    const WindowHandle foreground = windows_.get_foreground_window();
    if (foreground == window) return FrontResult::already_in_front;
    std::uint32_t process_id = 0;
    const std::uint32_t foreground_thread = windows_.get_window_thread_process_id(foreground, process_id);
    const std::uint32_t ours = windows_.get_current_thread_id();
    bool attached = false;
    // Windows restricts which thread may change the foreground window; sharing input with the
    // thread that holds it eases that. A thread cannot be attached to itself, hence the test.
    if (foreground_thread != ours) attached = windows_.attach_thread_input(foreground_thread, ours, true);
    // Two threads' input must never stay joined, whatever throws below.
    struct Detach {
        WindowSystem& windows;
        bool attached;
        std::uint32_t from, to;
        ~Detach() {
            if (!attached) return;
            try {
                windows.attach_thread_input(from, to, false);
            } catch (...) {
            }
        }
    } detach{windows_, attached, foreground_thread, ours};
    windows_.set_foreground_window(window);
    // Runs while the input is still joined; the guard parts the threads on leaving the function.
    if (raise_and_activate) raise_and_activate();
    return FrontResult::brought;
}

// Hidden windows count here as well. Only the first match is tried, and the answer is whether
// Windows accepted the focus change.
bool DesktopWindowsWin32::give_focus_to_game() {
    for (const WindowHandle w : windows_.enum_windows()) {
        if (is_game_title(window_title(windows_, w))) return windows_.set_foreground_window(w);
    }
    return false;
}

}  // namespace vardant::platform
