// The Windows steps of the overlays' desktop service, on a scripted desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "client/platform/fake/fake_window_system.h"
#include "client/platform/windows/desktop_windows_win32.h"

namespace vardant::platform {
namespace {

// Scripts a desktop in a fake window system and checks what the Windows desktop service answers
// and which system calls it makes to get there. The fake's window list runs from the topmost
// window down, its foreground handle says what is in front, and its call log shows which steps
// were skipped. Failures are scripted by call name: refuse makes a call report failure, throw_on
// makes it throw. Most questions go through the fixture's view(), which starts each one with a new
// service and an empty log.
constexpr std::uint32_t OWN_PID = 1;
// Handles must not be 0, which stands for no window, both in front and as the cached game. GAME +
// 1 is used as a second game, so it has to stay free.
constexpr WindowHandle GAME = 10;
constexpr WindowHandle OVERLAY = 20;
constexpr WindowHandle BROWSER = 30;

FakeWindow game_window(WindowHandle handle = GAME) {
    FakeWindow w;
    w.handle = handle;
    // The service is built with the first part of this title and finds the game by it; the rest
    // varies.
    w.title = "Entropia Universe Client (64-bit) [Space]";
    w.class_name = "GameClass";
    w.window_rect = {0, 0, 1920, 1080};
    w.process_id = 500;
    w.thread_id = 501;
    return w;
}

// Another program's window, a 400 x 400 square over the game's middle.
FakeWindow other_window(WindowHandle handle = BROWSER) {
    FakeWindow w;
    w.handle = handle;
    w.title = "Browser";
    w.class_name = "Chrome_WidgetWin_1";
    // The numbers are the edges left, top, right and bottom, not a size: 1200 - 800 and 700 - 300
    // give the 400 x 400.
    w.window_rect = {800, 300, 1200, 700};
    w.process_id = 600;
    w.thread_id = 601;
    return w;
}

std::size_t count(const FakeWindowSystem& fake, const std::string& call) {
    return static_cast<std::size_t>(std::count(fake.calls.begin(), fake.calls.end(), call));
}

class DesktopWindowsWin32Test : public ::testing::Test {
protected:
    DesktopWindowsWin32Test() { fake.current_process_id = OWN_PID; }
    // A new service for each question means nothing is remembered between calls except the cached
    // handle passed in. The log is cleared after construction, so the counts cover game_view()
    // alone.
    GameView view(std::vector<NativeWindow> ours = {}, NativeWindow cached = 0) {
        DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
        fake.calls.clear();
        return desktop.game_view({std::move(ours), cached});
    }
    FakeWindowSystem fake;
};

TEST_F(DesktopWindowsWin32Test, OccluderRulesInTheirOrder) {
    struct Case {
        const char* name;
        std::function<void(FakeWindow&)> change;
        bool covers;
    };
    // Each case alters a window that would otherwise cover the game, so a false answer comes from
    // that one change. Sizes and overlaps sit right at their limits.
    const std::vector<Case> cases = {
        {"a 400 x 400 window over the middle", [](FakeWindow&) {}, true},
        {"exactly 200 x 200, overlapping by 50 x 50",
         [](FakeWindow& w) {
             // From -150 to 50 is 200 pixels, of which 0 to 50 lie on the game: the smallest size
             // and the smallest overlap that still count.
             w.window_rect = {-150, -150, 50, 50};
         },
         true},
        {"199 x 800",
         [](FakeWindow& w) {
             // 999 - 800 is 199, one pixel too narrow; the height of 800 doesn't make up for it.
             w.window_rect = {800, 100, 999, 900};
         },
         false},
        {"overlapping by 49 pixels",
         [](FakeWindow& w) {
             // The game ends at 1920, so 1920 - 1871 leaves 49 pixels, one short of enough.
             w.window_rect = {1871, 300, 2271, 700};
         },
         false},
        {"our own process (the main window maximised)",
         [](FakeWindow& w) {
             w.process_id = OWN_PID;
             w.window_rect = {0, 0, 1920, 1080};
         },
         false},
        {"invisible", [](FakeWindow& w) { w.visible = false; }, false},
        {"minimised", [](FakeWindow& w) { w.iconic = true; }, false},
        {"cloaked", [](FakeWindow& w) { w.cloaked = 2; }, false},
        {"untitled", [](FakeWindow& w) { w.title.clear(); }, false},
        {"tool window", [](FakeWindow& w) { w.ex_style = 128; }, false},
        {"no-activate", [](FakeWindow& w) { w.ex_style = 134217728; }, false},
        {"Progman", [](FakeWindow& w) { w.class_name = "Progman"; }, false},
        {"WorkerW", [](FakeWindow& w) { w.class_name = "WorkerW"; }, false},
        {"Shell_TrayWnd", [](FakeWindow& w) { w.class_name = "Shell_TrayWnd"; }, false},
        {"DV2ControlHost", [](FakeWindow& w) { w.class_name = "DV2ControlHost"; }, false},
        {"Shell_SecondaryTrayWnd", [](FakeWindow& w) { w.class_name = "Shell_SecondaryTrayWnd"; }, false},
    };
    for (const Case& c : cases) {
        FakeWindow other = other_window();
        c.change(other);
        // The window is listed before the game and so lies above it; the walk looks for occluders
        // there.
        fake.windows = {other, game_window()};
        fake.foreground = BROWSER;
        const GameView answer = view();
        // What is in front goes by handle, not by process: even the window with our own process id
        // answers other, because view() names no overlays.
        EXPECT_EQ(answer.in_front, InFront::other) << c.name;
        EXPECT_EQ(answer.game, GAME) << c.name;
        EXPECT_EQ(answer.covered, c.covers) << c.name;
    }
}

// When the cloaked state can't be read, the window keeps counting as an occluder instead of being
// dropped from the walk.
TEST_F(DesktopWindowsWin32Test, AFailedCloakedReadCountsAsNotCloaked) {
    fake.windows = {other_window(), game_window()};
    fake.foreground = BROWSER;
    fake.refuse = {"DwmGetWindowAttribute"};
    EXPECT_TRUE(view().covered);
}

TEST_F(DesktopWindowsWin32Test, GameInFrontNeedsNoWalk) {
    fake.windows = {other_window(), game_window()};
    fake.foreground = GAME;
    // The browser is still listed above the game, yet covered is false: with the game in front the
    // question is settled without looking at other windows.
    const GameView answer = view({}, GAME);
    EXPECT_EQ(answer.in_front, InFront::game);
    EXPECT_FALSE(answer.covered);
    EXPECT_EQ(answer.rect.width, 1920);
    EXPECT_EQ(count(fake, "GetTopWindow"), 0u) << "the visible cached game is kept";
    EXPECT_EQ(count(fake, "GetClassNameW"), 0u) << "no occlusion walk";
}

TEST_F(DesktopWindowsWin32Test, OurOverlaysAreSkippedAndAWalkWithoutTheGameIsNotCovered) {
    FakeWindow overlay = other_window(OVERLAY);
    overlay.process_id = 900;  // even another process's handle counts when the caller names it
    // The overlay has the size and place of a covering window, so only its handle in the caller's
    // list keeps it from counting.
    fake.windows = {overlay, game_window()};
    fake.foreground = BROWSER;
    fake.windows.push_back(other_window());
    EXPECT_FALSE(view({OVERLAY}).covered) << "overlay above, browser below the game";

    fake.foreground = OVERLAY;
    EXPECT_EQ(view({OVERLAY}).in_front, InFront::our_overlay);
    // With an overlay in front the answer comes from a single call, before any search for the
    // game.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"GetForegroundWindow"});
}

TEST_F(DesktopWindowsWin32Test, TheUpperOfTwoGamesUntilItTurnsInvisible) {
    fake.windows = {other_window(), game_window(GAME), game_window(GAME + 1)};
    fake.foreground = BROWSER;
    EXPECT_EQ(view().game, GAME);
    // A cached game is kept while it is visible. Once it is hidden below, the search runs again,
    // passes over it and finds the second one.
    EXPECT_EQ(view({}, GAME).game, GAME);
    fake.windows[1].visible = false;
    EXPECT_EQ(view({}, GAME).game, GAME + 1);
}

TEST_F(DesktopWindowsWin32Test, MinimisedOrCloakedGameIsOutOfViewWithoutAWalk) {
    for (bool iconic : {true, false}) {
        FakeWindow game = game_window();
        game.iconic = iconic;
        // One round has a minimised game and the other a cloaked one, so each state is shown to be
        // enough by itself.
        game.cloaked = iconic ? 0 : 1;
        fake.windows = {other_window(), game};
        fake.foreground = BROWSER;
        const GameView answer = view();
        EXPECT_TRUE(answer.minimised_or_cloaked) << iconic;
        // No rectangle and no class name is read: a game out of view ends the question before the
        // walk.
        EXPECT_EQ(count(fake, "GetWindowRect"), 0u) << iconic;
        EXPECT_EQ(count(fake, "GetClassNameW"), 0u) << iconic;
    }
}

TEST_F(DesktopWindowsWin32Test, NothingInFrontNoGameAndFailures) {
    fake.windows = {other_window(), game_window()};
    fake.foreground = 0;
    EXPECT_EQ(view().in_front, InFront::nothing);
    // Nothing in front also ends the question after one call, though a game is on the desktop.
    EXPECT_EQ(fake.calls, std::vector<std::string>{"GetForegroundWindow"});

    fake.windows = {other_window()};
    fake.foreground = BROWSER;
    EXPECT_EQ(view().game, 0u);

    fake.windows = {other_window(), game_window()};
    // An error while reading a rectangle reaches the caller of game_view(); it is not turned into
    // an answer.
    fake.throw_on = "GetWindowRect";
    EXPECT_THROW(view(), std::runtime_error);
    fake.refuse = {"GetWindowRect"};
    EXPECT_THROW(view(), std::runtime_error);
}

TEST_F(DesktopWindowsWin32Test, InFrontTable) {
    fake.windows = {other_window(), game_window(), other_window(OVERLAY)};
    DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
    const std::vector<NativeWindow> ours = {OVERLAY};
    const std::vector<std::pair<WindowHandle, InFront>> cases = {{0, InFront::nothing},
                                                                 {GAME, InFront::game},
                                                                 {OVERLAY, InFront::our_overlay},
                                                                 {BROWSER, InFront::other}};
    for (const auto& [front, expected] : cases) {
        fake.foreground = front;
        EXPECT_EQ(desktop.in_front(ours), expected) << front;
    }
    fake.foreground = GAME;
    fake.throw_on = "GetWindowTextLengthW";
    // Unlike game_view(), in_front() swallows the error from the title read and answers nothing.
    EXPECT_EQ(desktop.in_front(ours), InFront::nothing) << "a failed read";
}

TEST_F(DesktopWindowsWin32Test, TheReadersCapturesHoldTheGamesOwnWindowOnly) {
    DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
    // No windows are scripted, so the answer can't depend on finding a game.
    EXPECT_FALSE(desktop.game_capture_includes_other_windows());
}

// Windows limits which threads may change the foreground window, so the service joins its input to
// the front window's thread for the switch. Thread 7 attaches to the game's thread 501, and the
// log shows the callback running after the switch but before the detach.
TEST_F(DesktopWindowsWin32Test, BringToFrontAttachesAndAlwaysDetaches) {
    fake.windows = {game_window(), other_window(OVERLAY)};
    fake.current_thread_id = 7;
    DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
    // Writes to the same log as the system calls, which makes its place among them visible.
    auto callback = [&] { fake.calls.push_back("callback"); };

    fake.foreground = GAME;
    fake.calls.clear();
    EXPECT_EQ(desktop.bring_to_front(OVERLAY, callback), FrontResult::brought);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"GetForegroundWindow", "GetWindowThreadProcessId",
                                                    "GetCurrentThreadId", "AttachThreadInput",
                                                    "SetForegroundWindow", "callback", "AttachThreadInput"}));

    fake.calls.clear();
    // The first call left the overlay in front, so this one stops after looking, and the callback
    // doesn't run. That is also why each later part puts the game back in front.
    EXPECT_EQ(desktop.bring_to_front(OVERLAY, callback), FrontResult::already_in_front);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"GetForegroundWindow"});

    fake.foreground = GAME;
    fake.windows[0].thread_id = 7;  // the same thread: no attach
    fake.calls.clear();
    desktop.bring_to_front(OVERLAY, callback);
    EXPECT_EQ(count(fake, "AttachThreadInput"), 0u);

    fake.foreground = GAME;
    fake.windows[0].thread_id = 501;
    fake.refuse = {"AttachThreadInput"};
    fake.calls.clear();
    desktop.bring_to_front(OVERLAY, callback);
    EXPECT_EQ(count(fake, "AttachThreadInput"), 1u) << "a refused attach is not undone";
    // Without this the next attach would be refused as well, and there would be no detach to
    // count.
    fake.refuse.clear();

    fake.foreground = GAME;
    fake.throw_on = "SetForegroundWindow";
    fake.calls.clear();
    EXPECT_THROW(desktop.bring_to_front(OVERLAY, callback), std::runtime_error);
    // One call attaches and one detaches, so the threads are not left joined when the switch
    // throws.
    EXPECT_EQ(count(fake, "AttachThreadInput"), 2u) << "detached after the throw";
}

TEST_F(DesktopWindowsWin32Test, GiveFocusToGameAndClickThrough) {
    FakeWindow hidden_game = game_window(GAME + 1);
    hidden_game.visible = false;
    fake.windows = {other_window(), hidden_game, game_window()};
    fake.foreground = BROWSER;
    DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
    EXPECT_TRUE(desktop.give_focus_to_game());
    // Giving focus accepts a hidden game, whereas the search in game_view() passes over one.
    EXPECT_EQ(fake.foreground, GAME + 1) << "the first in EnumWindows order, visible or not";

    fake.windows = {other_window()};
    fake.calls.clear();
    EXPECT_FALSE(desktop.give_focus_to_game());
    EXPECT_EQ(count(fake, "SetForegroundWindow"), 0u);

    fake.windows = {other_window(OVERLAY)};
    fake.windows[0].ex_style = 0x100;
    EXPECT_EQ(desktop.make_click_through(OVERLAY).outcome, ClickThrough::Outcome::done);
    // The new bits are added to the style already there: 0x100 becomes 0x80120. Writing 0x80020
    // alone would lose what the window had.
    EXPECT_EQ(fake.windows[0].ex_style, 0x100 | 0x80020);
    fake.refuse = {"SetWindowLongW"};
    const ClickThrough refused = desktop.make_click_through(OVERLAY);
    // A refused style change is reported through the outcome and reason, not thrown.
    EXPECT_EQ(refused.outcome, ClickThrough::Outcome::failed);
    EXPECT_EQ(refused.reason, "SetWindowLongW failed");
}

}  // namespace
}  // namespace vardant::platform
