// The real windowed program over a full-screen fake game on a private X
// server, past the splash offline: with the X11 stand-in its overlays show
// over the game, take the hotkeys, search the fake service, open the item
// overlay and hide behind another program's window; without it nothing shows
// and every key reaches the game.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/fake_service/fake_service.h"
#include "tests/overlay/x11_overlay_rig.h"
#include "tests/support/fake_window.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* STANDIN_LINE =
    "[Vardant.OverlayManager] Overlay stand-in: X11 (development and test use only)";
constexpr const char* GAME_TITLE = "Entropia Universe Client (test)";

class OverlayProgram : public WindowedProgram {
protected:
    OverlayProgram() : fake(fake::FakeServiceOptions{fixture_path("ui/service"), true}) {
        fake.start();
        path = (test::env_path("VARDANT_SOURCE_DIR") / "tests/auth").string() + ":" + std::getenv("PATH");
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"(", "api_base_url": ")"
                              << fake.public_base() << R"(", "vardant_base_url": ")" << fake.site_base()
                              << R"(", "overlay_opacity": 1.0, "search_overlay_position": [100, 100])"
                              << R"(, "tos_accepted_version": "1.0"})";
        FakeWindowOptions options;
        options.width = 1920;
        options.height = 1080;
        options.color = "285a28";
        options.log_input = true;
        game = start_fake_window(xvfb.display(), options);
    }
    ~OverlayProgram() override { fake.stop(); }

    // Starts the program, goes on offline and focuses the game once the main window is up.
    void start_program(bool standin) {
        auto vars = env();
        if (standin) vars.emplace_back("VARDANT_OVERLAY_STANDIN", "x11");
        program = std::make_unique<ProcessRunner>(
            ProcessOptions{private_package(), {"--verbose", "--config", config.string()}, vars, temp.path()});
        const auto offline = drive(program->pid(), {"offline"});
        ASSERT_EQ(offline.exit_status, 0) << offline.err << program->stdout_text();
        const auto main = drive(program->pid(), {"wait-main"});
        ASSERT_EQ(main.exit_status, 0) << main.err << program->stdout_text();
        desk.focus(game.id_text);
    }

    // Ends the program with an interrupt; it must exit 0 and leave no crash report.
    void interrupt() {
        program->send_signal(SIGINT);
        EXPECT_EQ(program->wait_for_exit(kProcessEnd), std::optional<int>(0)) << program->stdout_text();
        for (const auto& entry : fs::directory_iterator(temp.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("vardant-crash-")) << entry.path();
    }

    Geometry geometry(const std::string& window) const { return desk.geometry(window); }

    // Pixels of exactly `colour` in the area, with the pointer parked.
    int count(const Geometry& area, const std::string& colour) {
        const fs::path shot = grab();
        const auto out = tool(env_path("VARDANT_SCREEN_PROBE").string(),
                              {"count", shot.string(), std::to_string(area.x), std::to_string(area.y),
                               std::to_string(area.width), std::to_string(area.height), colour})
                             .out;
        return out.empty() ? -1 : std::stoi(out);
    }

    // The hotkey over the game: the game is focused first, as a player would have it.
    void hotkey(const std::string& keys) {
        desk.focus(game.id_text);
        desk.xdotool({"key", keys});
    }

    // Requests of the search route: all of them, or those for exactly `query`.
    int searches(const std::string& query = "") const {
        int found = 0;
        for (const auto& request : fake.requests()) {
            found += query.empty() ? request.target.starts_with("/pub/search?")
                                   : request.target == "/pub/search?query=" + query + "&fuzzy=true";
        }
        return found;
    }

    void keep_shot(const std::string& name) {
        const char* folder = std::getenv("VARDANT_SHOTS_DIR");
        if (!folder) return;
        fs::create_directories(folder);
        drive(program->pid(), {"shot", (fs::path(folder) / name).string()});
    }

    fake::FakeService fake;
    X11Desk desk{xvfb.display()};
    FakeWindow game;
    std::unique_ptr<ProcessRunner> program;
};

TEST_F(OverlayProgram, TheStandInCatchesCtrlNOnceAPollInstalledTheFilter) {
    start_program(true);
    EXPECT_TRUE(program->wait_for_stdout(STANDIN_LINE)) << program->stdout_text();
    // The filter comes with the next poll: until then Ctrl+N still reaches the game.
    std::string last;
    EXPECT_TRUE(wait_until(
        [&] {
            desk.focus(game.id_text);
            last = desk.input_until_marker(game, {"key", "ctrl+n"});
            return last.find("key n") == std::string::npos;
        },
        20s))
        << last;
    interrupt();
}

TEST_F(OverlayProgram, WithoutTheSwitchNoOverlayShowsAndHotkeysReachTheGame) {
    start_program(false);
    // create_overlays made the bar's window, which never shows.
    EXPECT_TRUE(wait_until([&] { return !desk.search("^Vardant Search$", false).empty(); }));
    EXPECT_EQ(desk.search("^Vardant Search$", true), "");
    for (const char* keys : {"ctrl+n", "ctrl+f"}) {
        desk.focus(game.id_text);
        const std::string arrived = desk.input_until_marker(game, {"key", keys});
        EXPECT_NE(arrived.find(std::string("key ") + keys[5] + " down ctrl"), std::string::npos) << arrived;
    }
    EXPECT_EQ(program->stdout_text().find("Overlay stand-in"), std::string::npos);
    interrupt();
}

using OverlayWiring = OverlayProgram;

TEST_F(OverlayWiring, SearchBarHotkeysToggledOverlaysAndAnOccluder) {
    start_program(true);
    // 1. The bar shows over the game, its field not focused.
    EXPECT_TRUE(program->wait_for_stdout(STANDIN_LINE)) << program->stdout_text();
    const auto found = desk.xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vardant Search$"});
    ASSERT_EQ(found.exit_status, 0);
    const std::string bar = X11Desk::trimmed(found.out);
    const Geometry first = geometry(bar);
    EXPECT_EQ(first.x, 100);
    EXPECT_EQ(first.y, 100);
    EXPECT_EQ(first.width, 350);
    const Geometry right_of_logo{134, first.y, first.x + first.width - 134, first.height};
    EXPECT_EQ(count(right_of_logo, "#00ccff"), 0);

    // 2. Ctrl+F takes the keyboard into the field, which draws its focus border.
    const std::size_t game_from = game.process->stdout_text().size();
    hotkey("ctrl+f");
    EXPECT_TRUE(desk.await_focused_name("Vardant Search")) << desk.focused_name();
    int border = 0;
    EXPECT_TRUE(wait_until([&] { return (border = count(right_of_logo, "#00ccff")) >= 400; })) << border;

    // 3. Typing searches the fake service once and lists the hits.
    desk.xdotool({"type", "--delay", "40", "Long"});
    EXPECT_TRUE(wait_until([&] { return geometry(bar).height > first.height; })) << geometry(bar).height;
    EXPECT_EQ(searches("Long"), 1);
    EXPECT_EQ(searches(), 1);
    keep_shot("overlay-program-results.png");

    // 4. Down and Enter open the item overlay at its stored place.
    desk.xdotool({"key", "Down", "Return"});
    ASSERT_TRUE(desk.await_visible("^Vardant Item$", true));
    const Geometry item = geometry(desk.search("^Vardant Item$", true));
    EXPECT_EQ(item.x, 400);
    EXPECT_EQ(item.y, 50);

    // 5. Escape empties the field, shrinks the bar and gives the keyboard back to the game.
    hotkey("ctrl+f");
    EXPECT_TRUE(desk.await_focused_name("Vardant Search")) << desk.focused_name();
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(wait_until([&] { return geometry(bar).height == first.height; })) << geometry(bar).height;
    EXPECT_TRUE(desk.await_focused_name(GAME_TITLE)) << desk.focused_name();
    desk.xdotool({"key", "x"});
    std::string game_keys;
    ASSERT_TRUE(wait_until([&] {
        game_keys = game.process->stdout_text().substr(game_from);
        return game_keys.find("key x down") != std::string::npos;
    }));
    EXPECT_EQ(game_keys.substr(0, game_keys.find("key x down")).find("key f"), std::string::npos)
        << game_keys;
    // Typed again, the field shows the text from its start: it was emptied.
    hotkey("ctrl+f");
    EXPECT_TRUE(desk.await_focused_name("Vardant Search"));
    desk.xdotool({"type", "--delay", "40", "Long"});
    EXPECT_TRUE(wait_until([&] { return searches("Long") == 2; })) << fake.requests().back().target;
    desk.xdotool({"key", "Escape"});
    EXPECT_TRUE(desk.await_focused_name(GAME_TITLE)) << desk.focused_name();

    // 6. The toggles.
    hotkey("ctrl+n");
    EXPECT_TRUE(desk.await_visible("^Vardant Notifications$", true));
    hotkey("ctrl+n");
    EXPECT_TRUE(desk.await_visible("^Vardant Notifications$", false));
    hotkey("ctrl+m");
    EXPECT_TRUE(desk.await_visible("^Vardant Map$", true));
    hotkey("ctrl+e");
    EXPECT_TRUE(desk.await_visible("^Vardant Exchange$", true));
    keep_shot("overlay-program-toggled.png");

    // 7. Another program's window focused over the bar hides every overlay; back on the game they return.
    const FakeWindow occluder = start_fake_window(xvfb.display(), other_app(50, 50, 400, 400));
    const std::string ours = "^Vardant (Search|Item|Map|Exchange)$";
    desk.focus(occluder.id_text);
    EXPECT_TRUE(wait_until([&] { return desk.search(ours, true).empty(); }, 15s)) << desk.search(ours, true);
    desk.focus(game.id_text);
    for (const char* name : {"^Vardant Search$", "^Vardant Item$", "^Vardant Map$", "^Vardant Exchange$"})
        EXPECT_TRUE(desk.await_visible(name, true)) << name;

    // 8.
    interrupt();
}

}  // namespace
}  // namespace vardant::test
