// The X11 desktop service against a private X server without a window
// manager: the fake game fills the screen, and one other program's window per
// case either hides it or does not by the occluder rules. Each case calls the
// service on a thread of its own, so it gets a connection to that case's
// server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/constants.h"
#include "client/platform/linux/x11_desktop_windows.h"
#include "client/platform/overlay_backend.h"
#include "tests/overlay/x11_overlay_rig.h"
#include "tests/support/fake_window.h"
#include "tests/support/process_runner.h"
#include "tests/support/xvfb.h"

namespace vardant::platform {
namespace {

using namespace std::chrono_literals;

// Another program's solid window, titled "Other App" unless `change` says otherwise.
test::FakeWindowOptions other_app(int x, int y, int width, int height,
                                  const std::function<void(test::FakeWindowOptions&)>& change = {}) {
    test::FakeWindowOptions other = test::other_app(x, y, width, height);
    // Input logging is off unless a test needs it. `change` runs last, so it can override this and
    // every other value set here.
    other.log_input = false;
    if (change) change(other);
    return other;
}

// Gives each test an X server of its own with fake windows in separate processes. xdotool moves
// the focus and the pointer from outside, and the service is then asked what it sees.
class X11DesktopWindowsTest : public ::testing::Test {
protected:
    // The new server must be running before DISPLAY is set, because the service finds its server
    // through that variable.
    void SetUp() override {
        xvfb_ = std::make_unique<test::Xvfb>(20s, "1280x720x24");
        ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
    }

    test::FakeWindow start(test::FakeWindowOptions options) {
        return test::start_fake_window(xvfb_->display(), options);
    }

    // Fills the whole 1280x720 screen. The title keeps its default, which the service has to
    // recognise by the prefix given in with_service. Tests that look for clicks in the game's
    // output must turn log_input on.
    test::FakeWindow start_game(bool log_input = false, bool hidden = false) {
        test::FakeWindowOptions game;
        game.width = 1280;
        game.height = 720;
        game.color = "285a28";
        game.log_input = log_input;
        game.hidden = hidden;
        return start(game);
    }

    // Runs xdotool against this test's server, whatever DISPLAY this process has, and returns its
    // output. A failed run is reported but does not end the test.
    std::string xdotool(std::vector<std::string> args) {
        const auto result = test::run_process(
            {test::program_on_path("xdotool"), std::move(args), {{"DISPLAY", xvfb_->display()}}, {}}, 20s);
        EXPECT_EQ(result.exit_status, 0) << result.err;
        return result.out;
    }

    // --sync waits until the window really has the focus, so the service can be asked straight
    // afterwards. Setting the focus this way works without a window manager.
    void focus(const test::FakeWindow& window) { xdotool({"windowfocus", "--sync", window.id_text}); }

    unsigned long focused() { return std::stoul(xdotool({"getwindowfocus"})); }

    // Runs `body` with a service made on a new thread, whose connection ends with it.
    static void with_service(const std::function<void(DesktopWindows&)>& body) {
        // The service is made, used and destroyed on the same thread. The join below lets `body`
        // capture the caller's local variables by reference.
        std::thread thread([&] {
            const auto desktop = make_x11_desktop_windows(std::string(GAME_TITLE_PREFIX));
            body(*desktop);
        });
        thread.join();
    }

    // Asks a new service once and returns a copy of its answer. The query holds the ids of our own
    // overlays and a game window found before, both empty by default.
    GameView game_view(const GameViewQuery& query = {}) {
        GameView view;
        with_service([&](DesktopWindows& desktop) { view = desktop.game_view(query); });
        return view;
    }

    std::unique_ptr<test::Xvfb> xvfb_;
};

// One window placed over the game, and whether it must count as covering it.
struct OccluderCase {
    const char* name;
    test::FakeWindowOptions options;
    bool covered;
};

TEST_F(X11DesktopWindowsTest, OtherProgramsWindowsCoverTheGameByTheOccluderRules) {
    // The limits are tested from both sides on the 1280x720 game. At 1230, 670 a window overlaps
    // it by 1280 - 1230 = 50 and 720 - 670 = 50 pixels, which is enough, while x = 1231 leaves 49,
    // which is not. A side of 200 counts and one of 199 does not, however tall the window is.
    const std::vector<OccluderCase> cases{
        {"400x400 over the middle", other_app(500, 280, 400, 400), true},
        {"exactly 200x200, 50 inside both ways", other_app(1230, 670, 200, 200), true},
        {"utility window", other_app(500, 280, 400, 400, [](auto& o) { o.type = "utility"; }), false},
        {"dock", other_app(500, 280, 400, 400, [](auto& o) { o.type = "dock"; }), false},
        {"desktop", other_app(500, 280, 400, 400, [](auto& o) { o.type = "desktop"; }), false},
        {"takes no input", other_app(500, 280, 400, 400, [](auto& o) { o.no_input = true; }), false},
        {"untitled", other_app(500, 280, 400, 400, [](auto& o) { o.title = ""; }), false},
        {"minimised", other_app(500, 280, 400, 400, [](auto& o) { o.hidden = true; }), false},
        {"199 wide", other_app(500, 0, 199, 800), false},
        {"49 pixels inside", other_app(1231, 280, 400, 400), false},
        {"this process's window", other_app(500, 280, 400, 400, [](auto& o) { o.pid = ::getpid(); }), false},
    };
    // The game is started first so that each window started later lies above it.
    const auto game = start_game();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = start(c.options);
        focus(other);
        const GameView view = game_view();
        // Having the focus and covering the game are separate answers: every window here is in
        // front as another program's, even where it does not cover. That includes the one with
        // this process's id, since its window id is not passed as an overlay.
        EXPECT_EQ(view.in_front, InFront::other);
        EXPECT_EQ(view.game, game.id);
        EXPECT_FALSE(view.minimised_or_cloaked);
        EXPECT_EQ(view.rect.width, 1280);
        EXPECT_EQ(view.covered, c.covered);
        other.process->send_signal(SIGTERM);
        // The window must be gone before the next case starts, or it could cover the game there as
        // well.
        other.process->wait_for_exit(10s);
    }
}

TEST_F(X11DesktopWindowsTest, AFreshServersFocusAnswersNothingAndLooksNoFurther) {
    const auto game = start_game();
    // No window has been given the focus yet. The game exists, but without a focused window the
    // service does not search for it and answers 0.
    const GameView view = game_view();
    EXPECT_EQ(view.in_front, InFront::nothing);
    EXPECT_EQ(view.game, 0u);
    with_service([](DesktopWindows& desktop) { EXPECT_EQ(desktop.in_front({}), InFront::nothing); });
}

TEST_F(X11DesktopWindowsTest, WhoIsInFront) {
    const auto game = start_game();
    const auto other = start(other_app(500, 280, 400, 400));
    focus(game);
    // The same window is used in two roles: it counts as our overlay only when its id is in the
    // list passed to the call.
    const std::vector<NativeWindow> ours{other.id};
    with_service([&](DesktopWindows& desktop) {
        EXPECT_EQ(desktop.in_front({}), InFront::game);
        EXPECT_EQ(desktop.game_view({}).in_front, InFront::game);
    });
    focus(other);
    with_service([&](DesktopWindows& desktop) {
        EXPECT_EQ(desktop.in_front({}), InFront::other);
        EXPECT_EQ(desktop.in_front(ours), InFront::our_overlay);
        // An overlay of ours in front ends the look: no game is looked for.
        const GameView view = desktop.game_view({ours, 0});
        EXPECT_EQ(view.in_front, InFront::our_overlay);
        EXPECT_EQ(view.game, 0u);
    });
}

TEST_F(X11DesktopWindowsTest, TheUpperOfTwoGameWindowsIsTheGame) {
    // Without a window manager a new window goes on top, so the order of the starts sets the
    // stacking.
    const auto lower = start_game();
    test::FakeWindowOptions upper_options;
    upper_options.x = 100;
    upper_options.width = 600;
    upper_options.height = 400;
    const auto upper = start(upper_options);
    // Takes the focus without covering anything: it is smaller than the occluder limit and spans x
    // from 0 to 99, while the upper game window starts at 100.
    const auto small = start(other_app(0, 0, 100, 100));
    focus(small);
    const GameView view = game_view();
    EXPECT_EQ(view.game, upper.id);
    EXPECT_EQ(view.rect.x, 100);
    EXPECT_FALSE(view.covered);
    // A game window found before stays the game while it is visible.
    EXPECT_EQ(game_view({{}, lower.id}).game, lower.id);
}

TEST_F(X11DesktopWindowsTest, AMinimisedGameIsOutOfView) {
    // The second argument starts the game minimised.
    const auto game = start_game(false, true);
    const auto small = start(other_app(0, 0, 100, 100));
    focus(small);
    const GameView view = game_view();
    // A minimised game is still found and reported with its id. Callers must read the flag to know
    // that it is not on screen.
    EXPECT_EQ(view.game, game.id);
    EXPECT_TRUE(view.minimised_or_cloaked);
    EXPECT_FALSE(view.covered);
}

TEST_F(X11DesktopWindowsTest, FocusMovesToTheWindowAndBackToTheGame) {
    const auto game = start_game();
    const auto other = start(other_app(500, 280, 400, 400));
    focus(game);
    // Counts the calls of the callback, which must run only when a window is really brought
    // forward.
    int raised = 0;
    with_service([&](DesktopWindows& desktop) {
        EXPECT_EQ(desktop.bring_to_front(other.id, [&] { ++raised; }), FrontResult::brought);
    });
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(focused(), other.id);
    with_service([&](DesktopWindows& desktop) {
        // The window already has the focus, so the callback is not called and the count stays at
        // 1.
        EXPECT_EQ(desktop.bring_to_front(other.id, [&] { ++raised; }), FrontResult::already_in_front);
        // No window id is passed, so the service has to find the game by itself.
        EXPECT_TRUE(desktop.give_focus_to_game());
    });
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(focused(), game.id);
}

TEST_F(X11DesktopWindowsTest, WithoutAGameWindowNothingIsFoundAndTheFocusStays) {
    const auto other = start(other_app(500, 280, 400, 400));
    focus(other);
    const GameView view = game_view();
    EXPECT_EQ(view.in_front, InFront::other);
    EXPECT_EQ(view.game, 0u);
    // The service must report failure and leave the focus with the other program, which the last
    // check confirms.
    with_service([](DesktopWindows& desktop) { EXPECT_FALSE(desktop.give_focus_to_game()); });
    EXPECT_EQ(focused(), other.id);
}

TEST_F(X11DesktopWindowsTest, AClickThroughWindowLetsClicksReachTheGameBelow) {
    // The game has to log its input, because its output is the only sign that a click arrived.
    const auto game = start_game(true);
    const auto other = start(other_app(500, 280, 400, 400));
    // Before: the window above takes the click, so the game sees only the marker click elsewhere.
    xdotool({"mousemove", "640", "360", "click", "1"});
    // The window covers x from 500 to 899, so a click at 1000 goes past it to the game.
    xdotool({"mousemove", "1000", "600", "click", "1"});
    ASSERT_TRUE(game.process->wait_for_stdout("button 1 1000 600", 10s));
    // The first click was sent before the marker, so the game would have logged it by now. Without
    // the marker this check could pass merely because it came too early.
    EXPECT_EQ(game.process->stdout_text().find("button 1 640 360"), std::string::npos);

    with_service([&](DesktopWindows& desktop) {
        const ClickThrough made = desktop.make_click_through(other.id);
        EXPECT_EQ(made.outcome, ClickThrough::Outcome::done) << made.reason;
    });
    // The same spot as the first click, still under the window, but now the click has to pass
    // through it.
    xdotool({"mousemove", "640", "360", "click", "1"});
    EXPECT_TRUE(game.process->wait_for_stdout("button 1 640 360", 10s));
}

TEST_F(X11DesktopWindowsTest, AWindowThatIsGoneMakesClickThroughFailWithTheReason) {
    with_service([](DesktopWindows& desktop) {
        // No window on this server has this id. The X error must come back as an outcome with its
        // name in the reason.
        const ClickThrough made = desktop.make_click_through(0x7ffffff);
        EXPECT_EQ(made.outcome, ClickThrough::Outcome::failed);
        EXPECT_NE(made.reason.find("BadWindow"), std::string::npos) << made.reason;
    });
}

TEST_F(X11DesktopWindowsTest, OurStayOnTopWindowsAreRaisedBackAboveOtherPrograms) {
    const auto game = start_game(true);
    // Windows of this process: one marked stay-on-top, one not.
    const auto on_top = start(other_app(100, 100, 200, 100, [](auto& o) {
        // With this process's id the service takes the fake window for one of our own, although
        // another process draws it.
        o.pid = ::getpid();
        o.above = true;
        o.log_input = true;
    }));
    // Differs from the first window in not being marked stay-on-top, which shows that the mark and
    // not the process id decides what is raised.
    const auto plain = start(other_app(400, 100, 200, 100, [](auto& o) {
        o.pid = ::getpid();
        o.log_input = true;
    }));
    // Puts the game above both windows, the state that keep_on_top() has to repair.
    xdotool({"windowraise", game.id_text});
    // A click lands in the topmost window at that spot.
    const auto click_reaches = [&](const test::FakeWindow& window, const char* x, const char* y) {
        xdotool({"mousemove", x, y, "click", "1"});
        // The window's log is searched from its start, so each call uses a spot of its own. A line
        // left by an earlier click cannot match.
        return window.process->wait_for_stdout(std::string("button 1 ") + x + " " + y, 10s);
    };
    // Proves that the game really covers the marked window first. Otherwise the click after
    // keep_on_top() would show nothing.
    ASSERT_TRUE(click_reaches(game, "150", "150"));
    with_service([](DesktopWindows& desktop) { desktop.keep_on_top(); });
    EXPECT_TRUE(click_reaches(on_top, "151", "150"));
    // x = 450 lies within the unmarked window, which covers 400 to 599, yet the game still gets
    // the click.
    EXPECT_TRUE(click_reaches(game, "450", "150"));
    EXPECT_EQ(plain.process->stdout_text().find("button"), std::string::npos);
}

// "standin" is the text of the switch. "desktop" says whether a service is expected, and "refused"
// whether a reason must be given for not making one.
struct BackendCase {
    const char* standin;
    bool qt_on_xcb;
    bool display_reachable;
    bool desktop;
    bool refused;
};

TEST(OverlayBackendX11Test, TheStandInNeedsTheSwitchTheXcbPlatformAndADisplay) {
    // An empty switch asks for nothing, so there is neither a service nor a refusal. Once it is
    // set, a wrong value, another Qt platform or an unreachable display must each give a reason.
    const std::vector<BackendCase> cases{
        {"", true, true, false, false},       {"x11", true, true, true, false},
        {"x11", false, true, false, true},    {"x11", true, false, false, true},
        {"wayland", true, true, false, true},
    };
    // One server is enough for all the cases, since they differ only in the arguments and in
    // DISPLAY.
    test::Xvfb xvfb(20s, "320x200x24");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.standin) + (c.qt_on_xcb ? " xcb" : " offscreen") +
                     (c.display_reachable ? "" : " unreachable"));
        ::setenv("DISPLAY", c.display_reachable ? xvfb.display().c_str() : ":9999", 1);
        OverlayBackend backend;
        // The new thread connects to the display set just above and not to one from an earlier
        // case. The join comes before `backend` is read, so the result is complete.
        std::thread([&] { backend = make_overlay_backend(c.standin, c.qt_on_xcb, "Game"); }).join();
        EXPECT_EQ(backend.desktop != nullptr, c.desktop);
        EXPECT_EQ(backend.keys != nullptr, c.desktop);
        EXPECT_EQ(backend.refusal.empty(), !c.refused) << backend.refusal;
    }
}

}  // namespace
}  // namespace vardant::platform
