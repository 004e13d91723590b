// The map overlay in the real windowed program over a full-screen fake game
// on a private X server with the X11 stand-in: Ctrl+M shows it at its place
// and size with Calypso drawn, "L" stores the large size, title-bar clicks
// minify and expand, and the next run opens at the stored size.
#include <gtest/gtest.h>

#include <csignal>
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

class MapOverlayProgram : public WindowedProgram {
protected:
    MapOverlayProgram() : fake(fake::FakeServiceOptions{fixture_path("maps/service"), true}) {
        fake.start();
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"(", "api_base_url": ")"
                              << fake.public_base() << R"(", "vardant_base_url": ")" << fake.site_base()
                              << R"(", "overlay_opacity": 1.0, "tos_accepted_version": "1.0"})";
        FakeWindowOptions options;
        options.width = 1920;
        options.height = 1080;
        options.color = "285a28";
        game = start_fake_window(xvfb.display(), options);
    }
    ~MapOverlayProgram() override { fake.stop(); }

    void start_program() {
        auto vars = env();
        vars.emplace_back("VARDANT_OVERLAY_STANDIN", "x11");
        program = std::make_unique<ProcessRunner>(
            // A package of its own: the data cache beside the program is this run's alone.
            ProcessOptions{private_package(), {"--config", config.string()}, vars, temp.path()});
        ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0) << program->stdout_text();
        ASSERT_EQ(drive(program->pid(), {"wait-main"}).exit_status, 0) << program->stdout_text();
        desk.focus(game.id_text);
    }
    void interrupt() {
        program->send_signal(SIGINT);
        EXPECT_EQ(program->wait_for_exit(kProcessEnd), std::optional<int>(0)) << program->stdout_text();
    }
    // "WxH at X,Y" of the map overlay once it shows.
    std::string map_window() {
        std::string seen;
        wait_until([&] {
            const std::string id = desk.search("^Vardant Map$", true);
            if (id.empty() || id.find('\n') != std::string::npos) return false;
            const Geometry g = desk.geometry(id);
            seen = std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) +
                   "," + std::to_string(g.y);
            return true;
        });
        return seen;
    }
    bool map_window_becomes(const std::string& wanted) {
        return wait_until([&] { return map_window() == wanted; }, 20s);
    }
    int count_near(int x, int y, int w, int h, const char* colour) {
        const fs::path shot = grab();
        const auto out = tool(env_path("VARDANT_SCREEN_PROBE").string(),
                              {"count", shot.string(), std::to_string(x), std::to_string(y),
                               std::to_string(w), std::to_string(h), colour, "12"})
                             .out;
        return out.empty() ? -1 : std::stoi(out);
    }
    // Ctrl+M over the game until the map shows: the key filter comes with
    // the manager's first poll, and a press before it reaches the game.
    bool show_map() {
        return wait_until(
            [&] {
                desk.focus(game.id_text);
                desk.xdotool({"key", "ctrl+m"});
                return wait_until([&] { return !desk.search("^Vardant Map$", true).empty(); }, 3s);
            },
            30s);
    }

    fake::FakeService fake;
    X11Desk desk{xvfb.display()};
    FakeWindow game;
    std::unique_ptr<ProcessRunner> program;
};

TEST_F(MapOverlayProgram, ShowsResizesMinifiesAndKeepsItsSize) {
    start_program();
    ASSERT_TRUE(show_map());
    EXPECT_TRUE(map_window_becomes("680x528 at 100,100")) << map_window();
    // The map area starts right of the 28 px sidebar and under the 24 px title bar: 652 x 480.
    EXPECT_TRUE(wait_until(
        [&] { return count_near(100 + 28 + 326 - 50, 124 + 240 - 50, 100, 100, "#2a4d69") >= 5000; }, 30s));

    click(100 + 645, 100 + 12);  // "L"
    EXPECT_TRUE(map_window_becomes("920x668 at 100,100")) << map_window();
    EXPECT_TRUE(
        wait_until([&] { return config_text().find(R"("map_overlay_size": 2)") != std::string::npos; }));

    click(100 + 200, 100 + 12);
    EXPECT_TRUE(map_window_becomes("920x24 at 100,100")) << map_window();
    click(100 + 200, 100 + 12);
    EXPECT_TRUE(map_window_becomes("920x668 at 100,100")) << map_window();
    interrupt();

    start_program();
    ASSERT_TRUE(show_map());
    EXPECT_TRUE(map_window_becomes("920x668 at 100,100")) << map_window();
    interrupt();
}

}  // namespace
}  // namespace vardant::test
