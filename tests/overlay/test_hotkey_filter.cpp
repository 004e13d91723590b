// The key decision on the filter's thread, against a scripted desktop.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "client/overlay/hotkey_filter.h"
#include "client/platform/fake/fake_desktop_windows.h"

namespace vardant::overlay {
namespace {

using platform::KeyEvent;
using platform::KeyVerdict;

// The handles only have to differ from each other and from 0, which stands for no foreground
// window further down.
constexpr platform::NativeWindow GAME = 11;
constexpr platform::NativeWindow OVERLAY = 22;
constexpr platform::NativeWindow BROWSER = 33;

// The filter runs against a desktop with one game window and one registered overlay; a test picks
// the window in front and reads the verdicts and the hotkeys caught.
class HotkeyFilterTest : public ::testing::Test {
protected:
    HotkeyFilterTest() {
        desktop.set_game_titled({GAME});
        filter.set_overlays({OVERLAY});
    }

    // Returns a copy made under the lock, because the callback may add to the list from another
    // thread.
    std::vector<Hotkey> hotkeys() {
        std::lock_guard lock(mutex);
        return caught;
    }

    // The order of the members matters: the filter keeps using the desktop, and its callback uses
    // the mutex and the list, so they are made before it and destroyed after it.
    platform::FakeDesktopWindows desktop;
    std::mutex mutex;
    std::vector<Hotkey> caught;
    HotkeyFilter filter{desktop, [this](Hotkey hotkey) {
                            std::lock_guard lock(mutex);
                            caught.push_back(hotkey);
                        }};
};

// Ctrl counts as held unless a test says otherwise.
KeyEvent down(std::string_view name, std::uint32_t code, bool ctrl = true) {
    return {name, code, true, ctrl};
}
KeyEvent up(std::string_view name, std::uint32_t code, bool ctrl = true) { return {name, code, false, ctrl}; }

TEST_F(HotkeyFilterTest, CtrlLetterInFrontOfGameOrOverlayIsCaughtDownAndUp) {
    struct Case {
        const char* key;
        Hotkey hotkey;
        platform::NativeWindow front;
    };
    const std::vector<Case> cases = {
        {"f", Hotkey::search, GAME},
        {"m", Hotkey::map, GAME},
        {"e", Hotkey::exchange, OVERLAY},
        {"n", Hotkey::notifications, OVERLAY},
    };
    // Each case gets its own key code, so an up still pending from one case could not be mistaken
    // for the next one's.
    std::uint32_t code = 40;
    for (const Case& c : cases) {
        desktop.set_foreground(c.front);
        caught.clear();
        ++code;
        EXPECT_EQ(filter.decide(down(c.key, code)), KeyVerdict::swallow) << c.key;
        // Ctrl released before the letter: its up is still swallowed.
        EXPECT_EQ(filter.decide(up(c.key, code, false)), KeyVerdict::swallow) << c.key;
        // Only once: a second up of the same code is not ours.
        EXPECT_EQ(filter.decide(up(c.key, code)), KeyVerdict::pass) << c.key;
        // The down and the up were both swallowed, but the hotkey must be reported once, on the
        // down.
        EXPECT_EQ(hotkeys(), std::vector<Hotkey>{c.hotkey}) << c.key;
    }
}

TEST_F(HotkeyFilterTest, OtherKeysAndOtherWindowsPass) {
    desktop.set_foreground(GAME);
    EXPECT_EQ(filter.decide(down("f", 41, false)), KeyVerdict::pass) << "F without Ctrl";
    EXPECT_EQ(filter.decide(up("f", 41, false)), KeyVerdict::pass);
    // An unmapped key never reads the foreground.
    EXPECT_EQ(filter.decide(down("x", 53)), KeyVerdict::pass);
    EXPECT_EQ(filter.decide(down("Control_L", 37)), KeyVerdict::pass);
    // The count also covers the F without Ctrl above, so the cheap tests of key and modifier come
    // before the question to the desktop.
    EXPECT_EQ(desktop.count("in_front"), 0u);

    desktop.set_foreground(BROWSER);
    // The up is passed as well, because only a key whose down was swallowed has its up held back.
    EXPECT_EQ(filter.decide(down("f", 41)), KeyVerdict::pass) << "Ctrl+F over another program";
    EXPECT_EQ(filter.decide(up("f", 41)), KeyVerdict::pass);
    desktop.set_foreground(0);
    EXPECT_EQ(filter.decide(down("f", 41)), KeyVerdict::pass) << "no foreground";
    EXPECT_TRUE(hotkeys().empty());
}

TEST_F(HotkeyFilterTest, ResetForgetsPendingUps) {
    desktop.set_foreground(GAME);
    EXPECT_EQ(filter.decide(down("n", 57)), KeyVerdict::swallow);
    // After a reset the filter no longer knows that it swallowed the down, so the up goes through.
    filter.reset();
    EXPECT_EQ(filter.decide(up("n", 57)), KeyVerdict::pass);
}

TEST_F(HotkeyFilterTest, HiddenOverlaysCountAndTheSnapshotFollowsRegistrations) {
    desktop.set_foreground(OVERLAY);
    ASSERT_EQ(filter.decide(down("m", 58)), KeyVerdict::swallow);
    // The desktop is asked with the list of registered overlays, and this is the list from the
    // latest question.
    ASSERT_EQ(desktop.in_front_ours().back(), std::vector<platform::NativeWindow>{OVERLAY});
    // The window in front stays the same; only its registration goes, and that alone must turn the
    // next verdict.
    filter.set_overlays({});
    EXPECT_EQ(filter.decide(down("m", 59)), KeyVerdict::pass) << "an unregistered overlay is another window";
}

// Registrations replace the snapshot while the filter's thread decides.
TEST_F(HotkeyFilterTest, SnapshotChangesWhileTheFilterThreadRuns) {
    desktop.set_foreground(OVERLAY);
    // The verdicts in this thread are not checked, since either can be right depending on which
    // list is in force at that moment. What counts is that both threads get through.
    std::thread presser([this] {
        for (std::uint32_t i = 0; i < 2000; ++i) {
            filter.decide(down("e", 100 + i));
            filter.decide(up("e", 100 + i));
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds register the overlay together with a changing handle and even rounds clear
        // the list, so the other thread keeps meeting lists of different content and size.
        if (i % 2)
            filter.set_overlays({OVERLAY, static_cast<platform::NativeWindow>(1000 + i)});
        else
            filter.set_overlays({});
    }
    // The join must come before the final check, so that its outcome depends only on the list set
    // after it. Code 7 lies outside the 100 to 2099 used by the thread.
    presser.join();
    filter.set_overlays({OVERLAY});
    EXPECT_EQ(filter.decide(down("e", 7)), KeyVerdict::swallow);
}

}  // namespace
}  // namespace vardant::overlay
