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
        const std::size_t from = game_.process->stdout_text().size();
        xdotool(std::move(xdotool_args));
        xdotool({"key", "x"});
        std::string seen;
        const bool marker = test::wait_until([&] {
            seen = game_.process->stdout_text().substr(from);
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

}  // namespace
}  // namespace vardant::platform
