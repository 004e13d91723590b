// The X11 key catcher against a private X server: XTest keys from xdotool meet
// the grab as real keys do. The fake game window has the focus and logs every
// key it receives; a marker key shows that an earlier key did not arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/constants.h"
#include "client/overlay/hotkey_filter.h"
#include "client/platform/linux/x11_desktop_windows.h"
#include "client/platform/linux/x11_global_key_filter.h"
#include "tests/support/fake_window.h"
#include "tests/support/process_runner.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant::platform {
namespace {

using namespace std::chrono_literals;

class X11GlobalKeyFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = std::make_unique<test::Xvfb>(20s, "640x480x24");
        ::setenv("DISPLAY", xvfb_->display().c_str(), 1);
        test::FakeWindowOptions options;
        options.width = 640;
        options.height = 480;
        options.color = "285a28";
        options.log_input = true;
        game_ = test::start_fake_window(xvfb_->display(), options);
        xdotool({"windowfocus", "--sync", game_.id_text});
    }

    void xdotool(std::vector<std::string> args) {
        const auto result = test::run_process(
            {test::program_on_path("xdotool"), std::move(args), {{"DISPLAY", xvfb_->display()}}, {}}, 20s);
        ASSERT_EQ(result.exit_status, 0) << result.err;
    }

    // What the game received from now until the marker key arrived.
    std::string game_keys_of(std::vector<std::string> xdotool_args) {
        return keys_of(game_, std::move(xdotool_args));
    }

    // What `focused` received from now until the marker key arrived.
    std::string keys_of(const test::FakeWindow& focused, std::vector<std::string> xdotool_args) {
        const std::size_t from = focused.process->stdout_text().size();
        xdotool(std::move(xdotool_args));
        xdotool({"key", "x"});
        std::string seen;
        const bool marker = test::wait_until([&] {
            seen = focused.process->stdout_text().substr(from);
            return seen.find("key x up") != std::string::npos;
        });
        EXPECT_TRUE(marker) << seen;
        return seen.substr(0, seen.find("key x down"));
    }

    // Installs a filter that answers `verdict` for everything and records what it saw.
    void install(GlobalKeyFilter& keys, KeyVerdict verdict) {
        keys.install({"f", "m", "e", "n"}, [this, verdict](const KeyEvent& event) {
            std::lock_guard lock(mutex_);
            seen_.push_back(std::string(event.name) + (event.down ? " down" : " up") +
                            (event.ctrl_held ? " ctrl" : ""));
            return verdict;
        });
    }

    std::vector<std::string> filtered() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    std::unique_ptr<test::Xvfb> xvfb_;
    test::FakeWindow game_;
    std::mutex mutex_;
    std::vector<std::string> seen_;
};

struct KeysCase {
    const char* name;
    std::vector<std::string> xdotool_args;
    std::vector<std::string> filtered;
};

TEST_F(X11GlobalKeyFilterTest, SwallowedCombinationsNeverReachTheFocusedWindow) {
    // While a kept letter is held the grab takes every key event, so it also
    // sees the Ctrl release that xdotool sends before the letter's.
    const std::vector<KeysCase> cases{
        {"ctrl+n", {"key", "ctrl+n"}, {"n down ctrl", "Control_L up ctrl", "n up"}},
        {"Ctrl up before the letter",
         {"keydown", "ctrl", "keydown", "n", "keyup", "ctrl", "keyup", "n"},
         {"n down ctrl", "Control_L up ctrl", "n up"}},
        {"the letter up before Ctrl",
         {"keydown", "ctrl", "keydown", "m", "keyup", "m", "keyup", "ctrl"},
         {"m down ctrl", "m up ctrl"}},
        {"ctrl+f", {"key", "ctrl+f"}, {"f down ctrl", "Control_L up ctrl", "f up"}},
    };
    const auto keys = make_x11_global_key_filter();
    install(*keys, KeyVerdict::swallow);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = filtered().size();
        const std::string arrived = game_keys_of(c.xdotool_args);
        EXPECT_EQ(arrived.find("key n"), std::string::npos) << arrived;
        EXPECT_EQ(arrived.find("key f"), std::string::npos) << arrived;
        EXPECT_EQ(arrived.find("key m"), std::string::npos) << arrived;
        const auto all = filtered();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), c.filtered);
    }
    keys->remove();
}

TEST_F(X11GlobalKeyFilterTest, PassedAndUngrabbedKeysArriveAsTyped) {
    const auto keys = make_x11_global_key_filter();
    install(*keys, KeyVerdict::pass);
    EXPECT_NE(game_keys_of({"key", "ctrl+n"}).find("key n down ctrl"), std::string::npos);
    EXPECT_EQ(filtered(), std::vector<std::string>{"n down ctrl"});
    // Keys outside the four combinations are never grabbed, so never seen.
    const std::string plain = game_keys_of({"key", "n", "ctrl+x"});
    EXPECT_NE(plain.find("key n down\n"), std::string::npos) << plain;
    EXPECT_EQ(filtered(), std::vector<std::string>{"n down ctrl"});
    keys->remove();
}

TEST_F(X11GlobalKeyFilterTest, AfterRemovingTheKeysReachTheFocusedWindowAgain) {
    const auto keys = make_x11_global_key_filter();
    install(*keys, KeyVerdict::swallow);
    keys->remove();
    keys->remove();
    EXPECT_NE(game_keys_of({"key", "ctrl+n"}).find("key n down ctrl"), std::string::npos);
    EXPECT_TRUE(filtered().empty());
    // Installing again after a removal grabs again.
    install(*keys, KeyVerdict::swallow);
    EXPECT_EQ(game_keys_of({"key", "ctrl+n"}).find("key n"), std::string::npos);
}

TEST_F(X11GlobalKeyFilterTest, AGrabHeldByAnotherProgramIsRefusedWithAReason) {
    const auto holder = make_x11_global_key_filter();
    install(*holder, KeyVerdict::swallow);
    const auto second = make_x11_global_key_filter();
    try {
        install(*second, KeyVerdict::pass);
        FAIL() << "the second grab was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("BadAccess"), std::string::npos) << error.what();
    }
    // The refused one left nothing behind: the holder still decides.
    EXPECT_EQ(game_keys_of({"key", "ctrl+n"}).find("key n"), std::string::npos);
    holder->remove();
    EXPECT_NE(game_keys_of({"key", "ctrl+n"}).find("key n down ctrl"), std::string::npos);
}

struct HotkeyCase {
    const char* name;
    bool game_in_front;
    std::vector<std::string> xdotool_args;
    std::vector<overlay::Hotkey> hotkeys;
    // Whether the focused window receives the letter ("key <letter>" lines).
    const char* letter;
    bool letter_arrives;
};

// The overlays' hotkey decision over the X11 stand-in: it asks who is in front
// on the catcher's thread, through that thread's own connection.
TEST_F(X11GlobalKeyFilterTest, HotkeysAreCaughtOverTheGameAndPassOverOtherPrograms) {
    test::FakeWindowOptions other_options;
    other_options.x = 100;
    other_options.y = 100;
    other_options.width = 400;
    other_options.height = 300;
    other_options.color = "3050a0";
    other_options.title = "Other App";
    other_options.log_input = true;
    const auto other = test::start_fake_window(xvfb_->display(), other_options);

    const auto desktop = make_x11_desktop_windows(std::string(GAME_TITLE_PREFIX));
    std::mutex hotkeys_mutex;
    std::vector<overlay::Hotkey> hotkeys;
    overlay::HotkeyFilter decision(*desktop, [&](overlay::Hotkey hotkey) {
        std::lock_guard lock(hotkeys_mutex);
        hotkeys.push_back(hotkey);
    });
    const auto keys = make_x11_global_key_filter();
    keys->install({"f", "m", "e", "n"}, [&](const KeyEvent& event) { return decision.decide(event); });

    const std::vector<HotkeyCase> cases{
        {"ctrl+n over the game", true, {"key", "ctrl+n"}, {overlay::Hotkey::notifications}, "key n", false},
        {"Ctrl up first over the game",
         true,
         {"keydown", "ctrl", "keydown", "n", "keyup", "ctrl", "keyup", "n"},
         {overlay::Hotkey::notifications},
         "key n",
         false},
        {"ctrl+e over the game", true, {"key", "ctrl+e"}, {overlay::Hotkey::exchange}, "key e", false},
        {"ctrl+n over another program", false, {"key", "ctrl+n"}, {}, "key n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::FakeWindow& focused = c.game_in_front ? game_ : other;
        xdotool({"windowfocus", "--sync", focused.id_text});
        {
            std::lock_guard lock(hotkeys_mutex);
            hotkeys.clear();
        }
        const std::string arrived = keys_of(focused, c.xdotool_args);
        EXPECT_EQ(arrived.find(c.letter) != std::string::npos, c.letter_arrives) << arrived;
        std::lock_guard lock(hotkeys_mutex);
        EXPECT_EQ(hotkeys, c.hotkeys);
    }
    keys->remove();
}

}  // namespace
}  // namespace vardant::platform
