// The overlay layer end to end on a private X server without a window
// manager: the probe's real manager with the X11 stand-in over a full-screen
// fake game, another program's window covering it, the game minimised, the
// hotkeys caught or passed on, a toast, and a click-through overlay. Then the
// same set-up without the switch, where nothing of it may happen.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "tests/overlay/x11_overlay_rig.h"
#include "tests/support/fake_window.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* OVERLAY = "^Vardant Test Overlay$";

class OverlayX11Standin : public ::testing::Test {
protected:
    void SetUp() override {
        FakeWindowOptions options;
        options.width = 1280;
        options.height = 720;
        options.color = "285a28";
        options.log_input = true;
        options.commands = true;
        game = start_fake_window(xvfb.display(), options);
        desk.focus(game.id_text);
    }

    void start_probe(bool standin, bool overlay_enabled = true) {
        std::ofstream(temp.path() / "c.json")
            << R"({"search_overlay_position": [540, 310], "overlay_enabled": )"
            << (overlay_enabled ? "true" : "false") << "}";
        std::filesystem::create_directories(temp.path() / "runtime");
        std::vector<std::pair<std::string, std::string>> env{
            {"DISPLAY", xvfb.display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", temp.path().string()},
            {"XDG_RUNTIME_DIR", (temp.path() / "runtime").string()}};
        if (standin) env.emplace_back("VARDANT_OVERLAY_STANDIN", "x11");
        probe =
            std::make_unique<ProcessRunner>(ProcessOptions{env_path("VARDANT_OVERLAY_PROBE"),
                                                           {"--config", (temp.path() / "c.json").string()},
                                                           env,
                                                           {},
                                                           true});
        ASSERT_TRUE(probe->wait_for_stdout("ready\n", 20s)) << probe->stderr_text();
    }

    // Sends a command and waits until the probe printed `answer` after it.
    bool ask(const std::string& command, const std::string& answer) {
        const std::size_t from = probe->stdout_text().size();
        probe->write_stdin(command + "\n");
        return await_output_since(*probe, from, answer);
    }

    // Runs `step` and waits for the probe's game_focus_changed `value` after it.
    bool focus_change(bool value, const std::function<void()>& step) {
        const std::size_t from = probe->stdout_text().size();
        step();
        return await_output_since(*probe, from,
                                  std::string("game_focus_changed ") + (value ? "true" : "false"));
    }

    Xvfb xvfb{20s, "1280x720x24"};
    X11Desk desk{xvfb.display()};
    TempDir temp;
    FakeWindow game;
    std::unique_ptr<ProcessRunner> probe;
};

TEST_F(OverlayX11Standin, ShowsHidesCatchesHotkeysAndLetsClicksThrough) {
    start_probe(true);
    EXPECT_TRUE(probe->wait_for_stdout("polling true\n"));
    const auto sync_search = desk.xdotool({"search", "--sync", "--onlyvisible", "--name", OVERLAY});
    ASSERT_EQ(sync_search.exit_status, 0);
    EXPECT_TRUE(probe->wait_for_stdout("game_focus_changed true\n"));
    EXPECT_EQ(desk.await_pixel(640, 360, "#ff00ff"), "#ff00ff");
    EXPECT_EQ(desk.pixel(1000, 600), "#285a28");

    // Another program's 400x400 window focused over the game hides the overlay.
    const FakeWindow other = start_fake_window(xvfb.display(), other_app(500, 280, 400, 400));
    EXPECT_TRUE(focus_change(false, [&] { desk.focus(other.id_text); }));
    EXPECT_TRUE(desk.await_visible(OVERLAY, false));
    EXPECT_EQ(desk.await_pixel(640, 360, "#3050a0"), "#3050a0");
    // Back on the game, the overlay shows again above the other window.
    EXPECT_TRUE(focus_change(true, [&] { desk.focus(game.id_text); }));
    EXPECT_TRUE(desk.await_visible(OVERLAY, true));
    EXPECT_EQ(desk.await_pixel(640, 360, "#ff00ff"), "#ff00ff");

    // A minimised game is out of view, though it still has the focus.
    EXPECT_TRUE(focus_change(false, [&] { game.process->write_stdin("state hidden\n"); }));
    EXPECT_TRUE(desk.await_visible(OVERLAY, false));
    EXPECT_TRUE(focus_change(true, [&] { game.process->write_stdin("state normal\n"); }));
    EXPECT_TRUE(desk.await_visible(OVERLAY, true));

    // Without a window manager the poll keeps the overlay above the game.
    ASSERT_TRUE(ask("pause\nsync", "sync\n"));
    desk.xdotool({"windowraise", game.id_text});
    EXPECT_EQ(desk.await_pixel(640, 360, "#285a28"), "#285a28");
    probe->write_stdin("resume\n");
    EXPECT_EQ(desk.await_pixel(640, 360, "#ff00ff"), "#ff00ff");

    // Moving the focus into the overlay and back to the game.
    EXPECT_TRUE(ask("front", "front brought\n"));
    EXPECT_TRUE(desk.await_focused_name("Vardant Test Overlay")) << desk.focused_name();
    EXPECT_TRUE(ask("front", "front already\n"));
    EXPECT_TRUE(ask("release", "release true\n"));
    EXPECT_TRUE(desk.await_focused_name("Entropia Universe Client (test)")) << desk.focused_name();

    // Ctrl+N over the game becomes the hotkey, and the game never sees the N.
    struct Keys {
        const char* name;
        std::vector<std::string> args;
    };
    for (const Keys& keys :
         {Keys{"ctrl+n", {"key", "ctrl+n"}},
          Keys{"Ctrl up first", {"keydown", "ctrl", "keydown", "n", "keyup", "ctrl", "keyup", "n"}}}) {
        SCOPED_TRACE(keys.name);
        desk.focus(game.id_text);
        const std::size_t from = probe->stdout_text().size();
        const std::string arrived = desk.input_until_marker(game, keys.args);
        EXPECT_EQ(arrived.find("key n"), std::string::npos) << arrived;
        EXPECT_TRUE(await_output_since(*probe, from, "hotkey notifications\n")) << output_since(*probe, from);
    }
    const std::string plain = desk.input_until_marker(game, {"key", "n"});
    EXPECT_NE(plain.find("key n down\n"), std::string::npos) << plain;
    EXPECT_NE(plain.find("key n up\n"), std::string::npos) << plain;

    // With another program in front the grabbed press is replayed to it.
    ASSERT_TRUE(ask("pause\nsync", "sync\n"));
    desk.focus(other.id_text);
    const std::size_t before_replay = probe->stdout_text().size();
    EXPECT_NE(desk.input_until_marker(other, {"key", "ctrl+n"}).find("key n down ctrl"), std::string::npos);
    ASSERT_TRUE(ask("sync", "sync\n"));
    EXPECT_EQ(output_since(*probe, before_replay).find("hotkey"), std::string::npos)
        << output_since(*probe, before_replay);
    // Paused, the game stayed in view; back on the game the poll keeps it so.
    desk.focus(game.id_text);
    ASSERT_TRUE(ask("resume\nsync", "sync\n"));

    // A toast stacks in the bottom-right corner without taking the focus.
    probe->write_stdin("toast trade_chat Hello\n");
    ASSERT_TRUE(desk.await_visible("^Vardant Toast$", true));
    const std::string toast = desk.search("^Vardant Toast$", true);
    const Geometry placed = desk.geometry(toast);
    EXPECT_EQ(placed.width, 320);
    EXPECT_EQ(placed.x, 943);
    EXPECT_EQ(placed.y, 703 - placed.height);
    EXPECT_EQ(desk.focused_name(), "Entropia Universe Client (test)");

    // Last, since it cannot be undone: a click on the overlay stays there until it lets clicks through.
    // The marker click sits clear of the overlay, the other window and the toast.
    const auto clicks_until_marker = [&] {
        const std::size_t from = game.process->stdout_text().size();
        desk.xdotool({"mousemove", "640", "360", "click", "1"});
        desk.xdotool({"mousemove", "200", "600", "click", "1"});
        std::string seen;
        EXPECT_TRUE(wait_until([&] {
            seen = game.process->stdout_text().substr(from);
            return seen.find("button 1 200 600") != std::string::npos;
        }));
        return seen.substr(0, seen.find("button 1 200 600"));
    };
    EXPECT_EQ(clicks_until_marker().find("button 1 640 360"), std::string::npos);
    EXPECT_TRUE(ask("clickthrough", "clickthrough done\n"));
    EXPECT_NE(clicks_until_marker().find("button 1 640 360"), std::string::npos);

    // A confirmation opens centred across and a third down the screen.
    probe->write_stdin("confirm\n");
    ASSERT_TRUE(desk.await_visible("^Vardant Confirm$", true));
    const Geometry confirm = desk.geometry(desk.search("^Vardant Confirm$", true));
    EXPECT_EQ(confirm.width, 380);
    EXPECT_EQ(confirm.x, (1280 - 380) / 2);
    EXPECT_EQ(confirm.y, 720 / 3);

    probe->write_stdin("quit\n");
    EXPECT_EQ(probe->wait_for_exit(kProcessEnd), std::optional<int>(0)) << probe->stderr_text();
}

TEST_F(OverlayX11Standin, OffWithoutTheSwitchOrWithOverlaysDisabled) {
    struct Case {
        const char* name;
        bool standin;
        bool overlay_enabled;
    };
    for (const Case& c : {Case{"no switch", false, true}, Case{"overlay_enabled off", true, false}}) {
        SCOPED_TRACE(c.name);
        start_probe(c.standin, c.overlay_enabled);
        EXPECT_TRUE(probe->wait_for_stdout("polling false\n"));
        // The window exists (registration made it), but is never mapped.
        EXPECT_TRUE(wait_until([&] { return !desk.search(OVERLAY, false).empty(); }));
        EXPECT_EQ(desk.search(OVERLAY, true), "");
        desk.focus(game.id_text);
        const std::string arrived = desk.input_until_marker(game, {"key", "ctrl+n"});
        EXPECT_NE(arrived.find("key n down ctrl"), std::string::npos) << arrived;
        if (!c.standin) {
            EXPECT_TRUE(ask("clickthrough", "clickthrough not_supported\n"));
        }
        ASSERT_TRUE(ask("sync", "sync\n"));
        EXPECT_EQ(probe->stdout_text().find("game_focus_changed"), std::string::npos);
        EXPECT_EQ(probe->stdout_text().find("hotkey"), std::string::npos);
        probe->write_stdin("quit\n");
        EXPECT_EQ(probe->wait_for_exit(kProcessEnd), std::optional<int>(0));
    }
}

}  // namespace
}  // namespace vardant::test
