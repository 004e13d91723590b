// The real program with the X11 overlay stand-in over the fake game window:
// the scan summary lists the screen reader's readings beside the game, Mark
// Complete ends the reader's run and uploads the scan (signed out: refused),
// and the highlight window, which would enter the reader's captures here, is
// never mapped.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>

#include "client/core/json.h"
#include "tests/fake_service/fake_service.h"
#include "tests/skills/skills_e2e_setup.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {
namespace {

class ScanOverlaysE2e : public WindowedProgram {
protected:
    ScanOverlaysE2e() : WindowedProgram("2560x1440x24") {}

    std::vector<std::string> window_ids(const std::string& name, bool only_visible) {
        std::vector<std::string> args{"search"};
        if (only_visible) args.push_back("--onlyvisible");
        args.insert(args.end(), {"--name", name});
        const std::string out = trimmed(tool("/usr/bin/xdotool", args).out);
        std::vector<std::string> ids;
        std::size_t start = 0;
        while (start < out.size()) {
            const std::size_t end = std::min(out.find('\n', start), out.size());
            if (end > start) ids.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return ids;
    }

    // The fake game window on noskills at 0,0, the program (with the stand-in
    // when asked) on a package of the basic_p1 scene, the main window moved
    // beside the game and below the panel (a covered game hides the
    // overlays), the game focused; then basic_p1 is shown.
    void start_scanning(bool standin) {
        for (const char* scene : {"noskills", "basic_p1", "basic_p2"}) {
            auto rendered =
                tool(env_path("VARDANT_OCR_TOOL").string(),
                     {"scene", "render", fixture_path("ocr/scenes").string() + "/" + scene + ".json", "--out",
                      (scenes / scene).string()});
            ASSERT_EQ(rendered.exit_status, 0) << rendered.err;
        }
        fake = std::make_unique<fake::FakeService>(
            fake::FakeServiceOptions{service_fixtures(fixtures.path()), true});
        fake->start();
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                              << fake->site_base() << R"(", "api_base_url": ")" << fake->public_base()
                              << R"(", "tos_accepted_version": "1.0", "overlay_opacity": 1.0,)"
                              << R"( "scan_summary_overlay_position": [1400, 100]})";

        const fs::path commands = temp.path() / "window_in";
        ASSERT_EQ(tool("/usr/bin/mkfifo", {commands.string()}).exit_status, 0);
        window = std::make_unique<ProcessRunner>(ProcessOptions{
            "/bin/sh",
            {"-c", "exec \"$0\" --pos 0,0 --show \"$1\" < \"$2\"", env_path("VARDANT_FAKE_WINDOW").string(),
             (scenes / "noskills" / "game.png").string(), commands.string()},
            env(),
            {}});
        to_window.open(commands);
        ASSERT_TRUE(window->wait_for_stdout("ready ", 20s));

        auto vars = env();
        if (standin) vars.emplace_back("VARDANT_OVERLAY_STANDIN", "x11");
        program = std::make_unique<ProcessRunner>(
            ProcessOptions{make_package(temp.path() / "package", scenes / "basic_p1"),
                           {"--config", config.string(), "--verbose"},
                           vars,
                           {}});
        ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
        const auto main = drive(program->pid(), {"wait-main"});
        ASSERT_EQ(main.exit_status, 0) << main.err;
        // Beside the game and below the panel: a covered game hides the overlays.
        const std::string id = main.out.substr(7, main.out.find(' ', 7) - 7);
        tool("/usr/bin/xdotool", {"windowmove", id, "1440", "700"});
        const auto game = window_ids("^Entropia Universe Client", true);
        ASSERT_FALSE(game.empty());
        tool("/usr/bin/xdotool", {"windowfocus", "--sync", game.front()});

        show("basic_p1");
    }
    // The fake game window shows a rendered scene.
    void show(const std::string& scene) {
        to_window << "show " << (scenes / scene / "game.png").string() << std::endl;
    }
    std::size_t occurrences(const std::string& line) const {
        const std::string out = program->stdout_text();
        std::size_t n = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    }
    void keep_grab(const std::string& name) {
        if (const char* shots = std::getenv("VARDANT_SCREENSHOT_DIR"))
            fs::copy_file(grab(), fs::path(shots) / name, fs::copy_options::overwrite_existing);
    }
    void TearDown() override {
        if (program) {
            program->send_signal(SIGINT);
            EXPECT_EQ(program->wait_for_exit(kProcessEnd), std::optional<int>(0));
        }
        to_window.close();
        if (fake) fake->stop();
    }

    const fs::path scenes = temp.path() / "scenes";
    TempDir fixtures{"vardant-scan-e2e"};
    std::unique_ptr<fake::FakeService> fake;
    std::unique_ptr<ProcessRunner> window;
    std::ofstream to_window;
    std::unique_ptr<ProcessRunner> program;
};

TEST_F(ScanOverlaysE2e, MarkCompleteEndsTheRunAndTriesTheUploadWhileTheHighlightNeverShows) {
    start_scanning(true);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program->wait_for_stdout("[Vardant.OCR] Scan #1: 12/40 skills found", 60s))
        << program->stdout_text();
    const auto scanned_at = std::chrono::steady_clock::now();
    std::vector<std::string> panels;
    ASSERT_TRUE(
        wait_until([&] { return (panels = window_ids("^Vardant Scan Summary$", true)).size() == 1; }));
    // A figure for the record, never a condition: the panel as xdotool first finds it mapped.
    std::cout << "figure: panel visible "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       scanned_at)
                     .count()
              << " ms after the first page's log line (polled)\n";
    const std::string geometry =
        tool("/usr/bin/xdotool", {"getwindowgeometry", "--shell", panels.front()}).out;
    EXPECT_NE(geometry.find("X=1400\nY=100\nWIDTH=360\n"), std::string::npos) << geometry;
    EXPECT_TRUE(window_ids("^Vardant Scan Highlight$", true).empty()) << "never mapped";
    keep_grab("scan_overlays_e2e.png");

    // Mark Complete's accent border.
    const std::string box = colour_box(1400, 100, 360, 440, "#00ccff", 0);
    ASSERT_NE(box, "none");
    int bx = 0, by = 0, bw = 0, bh = 0;
    ASSERT_EQ(std::sscanf(box.c_str(), "%d,%d,%d,%d", &bx, &by, &bw, &bh), 4) << box;
    const std::size_t before_click = fake->requests().size();
    click(bx + bw / 2, by + bh / 2);
    EXPECT_TRUE(program->wait_for_stdout("[Vardant.OCR] Monitoring stopped:", 20s));
    ASSERT_TRUE(program->wait_for_stdout("[Vardant.App] Scan results sync failed", 30s))
        << program->stdout_text();
    // Signed out, the service answers 401; the body is the scan as a tracked version.
    const auto puts = fake->requests_to("PUT", "/api/tools/skills");
    ASSERT_EQ(puts.size(), 1u);
    const vardant::Json body = vardant::Json::parse(puts.front().body);
    EXPECT_EQ(body["trackImport"], true);
    std::ifstream truth_file(scenes / "basic_p1" / "truth.json");
    const vardant::Json truth = vardant::Json::parse(truth_file);
    ASSERT_EQ(truth["rows"].size(), 12u);
    ASSERT_EQ(body["skills"].size(), 12u) << body.dump();
    for (const auto& row : truth["rows"]) {
        const std::string name = row["name"].get<std::string>();
        ASSERT_TRUE(body["skills"].contains(name)) << name;
        EXPECT_NEAR(body["skills"][name].get<double>(), row["current_points"].get<double>(), 1e-3) << name;
    }
    EXPECT_TRUE(wait_until([&] { return window_ids("^Vardant Scan Summary$", true).empty(); }));
    EXPECT_TRUE(window_ids("^Vardant Scan Highlight$", true).empty());

    // Mark Complete built the Skills page, which was never opened, for the handler.
    const auto requested_after_click = [&](const std::string& target) {
        const auto all = fake->requests();
        for (std::size_t i = before_click; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].target == target) return true;
        return false;
    };
    for (const char* target : {"/pub/skills", "/pub/professions", "/pub/enumerations/Skill%20Ranks"})
        EXPECT_TRUE(wait_until([&] { return requested_after_click(target); })) << target;

    // The reader's next run reads the still-open window again: the panel stays dismissed.
    const std::string found = "[Vardant.OCR] Scan #1: 12/40 skills found";
    ASSERT_TRUE(wait_until([&] { return occurrences(found) == 2; }, 60s)) << program->stdout_text();
    EXPECT_TRUE(window_ids("^Vardant Scan Summary$", true).empty());

    // The Skills window closed, then another page: the panel is back, ready
    // for Mark Complete, without Cancel (the cancelled run's completion hid it).
    show("noskills");
    ASSERT_TRUE(program->wait_for_stdout("Skills panel moved or closed", 60s));
    show("basic_p2");
    ASSERT_TRUE(
        wait_until([&] { return (panels = window_ids("^Vardant Scan Summary$", true)).size() == 1; }, 60s));
    EXPECT_TRUE(wait_until([&] { return colour_box(1400, 100, 360, 440, "#00ccff", 0) != "none"; }));
    EXPECT_EQ(colour_box(1400, 100, 360, 440, "#ff6b6b", 0), "none") << "Cancel stays hidden";
    keep_grab("scan_overlays_e2e_again.png");

    // The cross (Close) hides it; nothing is uploaded or ended.
    const std::string cross = colour_box(1660, 100, 100, 24, "#999999", 24);
    ASSERT_NE(cross, "none");
    int cx = 0, cy = 0, cw = 0, ch = 0;
    ASSERT_EQ(std::sscanf(cross.c_str(), "%d,%d,%d,%d", &cx, &cy, &cw, &ch), 4) << cross;
    click(cx + cw / 2, cy + ch / 2);
    EXPECT_TRUE(wait_until([&] { return window_ids("^Vardant Scan Summary$", true).empty(); }));
    EXPECT_EQ(fake->requests_to("PUT", "/api/tools/skills").size(), 1u);
    EXPECT_EQ(occurrences("[Vardant.OCR] Monitoring stopped:"), 1u);
    EXPECT_TRUE(window_ids("^Vardant Scan Highlight$", true).empty());
}

TEST_F(ScanOverlaysE2e, WithoutTheStandInNeitherWindowIsEverMapped) {
    start_scanning(false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program->wait_for_stdout("[Vardant.OCR] Scan #1: 12/40 skills found", 60s))
        << program->stdout_text();
    EXPECT_TRUE(window_ids("^Vardant Scan Summary$", true).empty());
    EXPECT_TRUE(window_ids("^Vardant Scan Highlight$", true).empty());
}

}  // namespace
}  // namespace vardant::test
