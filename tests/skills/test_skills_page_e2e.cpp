// The real program under a real X server: the Skills button builds the page,
// whose load reads the public reference data once and, signed out, nothing
// of the account; the Scanning tab shows what the screen reader reads from the
// fake game window, a mismatching reading in the warning colour.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

#include "tests/fake_service/fake_service.h"
#include "tests/skills/skills_e2e_setup.h"
#include "tests/support/fixture_paths.h"
#include "tests/ui/windowed_program.h"

namespace vardant::test {
namespace {

class SkillsPageE2e : public WindowedProgram {
protected:
    explicit SkillsPageE2e(const char* screen = "1920x1080x24") : WindowedProgram(screen) {}
    void write_config(const fake::FakeService& fake) {
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                              << fake.site_base() << R"(", "api_base_url": ")" << fake.public_base()
                              << R"(", "tos_accepted_version": "1.0"})";
    }
    std::unique_ptr<ProcessRunner> start_package(const fs::path& binary) {
        return std::make_unique<ProcessRunner>(
            ProcessOptions{binary, {"--config", config.string(), "--verbose"}, env(), {}});
    }
};

TEST_F(SkillsPageE2e, TheSkillsButtonLoadsTheReferenceDataOnce) {
    TempDir fixtures{"vardant-skills-e2e"};
    fake::FakeService fake(fake::FakeServiceOptions{service_fixtures(fixtures.path()), true});
    fake.start();
    write_config(fake);
    auto program = start_package(make_package(temp.path() / "package"));
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;

    click(410 + 24, 190 + 200);
    EXPECT_TRUE(program->wait_for_stdout("[Vardant.SkillSync] Metadata refreshed: 40 skills, 3 professions"));
    EXPECT_TRUE(
        wait_until([&] { return fake.requests_to("GET", "/pub/enumerations/Skill%20Ranks").size() == 1; }));
    EXPECT_EQ(fake.requests_to("GET", "/pub/skills").size(), 1u);
    EXPECT_EQ(fake.requests_to("GET", "/pub/professions").size(), 1u);
    EXPECT_TRUE(fake.requests_to("GET", "/api/tools/skills").empty());
    // The page's card face, where the grid starts.
    EXPECT_NE(colour_box(410 + 48, 190 + 100, 400, 300, "#333333"), "none");
    if (const char* shots = std::getenv("VARDANT_SCREENSHOT_DIR")) {
        fs::copy_file(grab(), fs::path(shots) / "skills_page_e2e.png", fs::copy_options::overwrite_existing);
    }

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(kProcessEnd), std::optional<int>(0));
    fake.stop();
}

// Wide enough for the game window at the left and the main window beside it,
// so that neither covers the other on a screen without a compositor.
class WideSkillsPageE2e : public SkillsPageE2e {
protected:
    WideSkillsPageE2e() : SkillsPageE2e("2560x1080x24") {}
};

TEST_F(WideSkillsPageE2e, ScanningTabShowsTheReadingsOfTheGameWindow) {
    const fs::path scenes = temp.path() / "scenes";
    for (const char* scene : {"noskills", "basic_p1", "basic_p2"}) {
        auto rendered = tool(env_path("VARDANT_OCR_TOOL").string(),
                             {"scene", "render", fixture_path("ocr/scenes").string() + "/" + scene + ".json",
                              "--out", (scenes / scene).string()});
        ASSERT_EQ(rendered.exit_status, 0) << rendered.err;
    }
    TempDir fixtures{"vardant-skills-e2e"};
    fake::FakeService fake(fake::FakeServiceOptions{service_fixtures(fixtures.path()), true});
    fake.start();
    write_config(fake);

    // The fake game window takes its commands on its input, a named pipe held open here.
    const fs::path commands = temp.path() / "window_in";
    ASSERT_EQ(tool("/usr/bin/mkfifo", {commands.string()}).exit_status, 0);
    ProcessRunner window(
        {"/bin/sh",
         {"-c", "exec \"$0\" --pos 0,0 --show \"$1\" < \"$2\"", env_path("VARDANT_FAKE_WINDOW").string(),
          (scenes / "noskills" / "game.png").string(), commands.string()},
         env(),
         {}});
    std::ofstream to_window(commands);
    ASSERT_TRUE(window.wait_for_stdout("ready ", 20s));

    // The scene's assets and fresh reference caches for the screen reader.
    auto program = start_package(make_package(temp.path() / "package", scenes / "basic_p1"));
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    // Beside the game window: without a compositor a covered panel reads as what covers it.
    const std::string id = main.out.substr(7, main.out.find(' ', 7) - 7);
    tool("/usr/bin/xdotool", {"windowmove", id, "1440", "190"});
    ASSERT_EQ(visible_window(program->pid(), "^Vardant$"), "1100x700 at 1440,190");
    const int x = 1440, y = 190;
    click(x + 24, y + 200);
    ASSERT_TRUE(
        program->wait_for_stdout("[Vardant.SkillSync] Metadata refreshed: 40 skills, 3 professions", 20s));
    click(x + 583, y + 47);  // the sixth tab, "Scanning"

    const auto orange = [&] {
        return std::stoi(trimmed(tool(env_path("VARDANT_SCREEN_PROBE").string(),
                                      {"count", grab().string(), std::to_string(x), std::to_string(y), "1100",
                                       "700", "#f59e0b", "24"})
                                     .out));
    };
    to_window << "show " << (scenes / "basic_p1" / "game.png").string() << std::endl;
    ASSERT_TRUE(program->wait_for_stdout("[Vardant.OCR] Scan #1: 12/40 skills found", 60s));
    EXPECT_LT(orange(), 20);  // basic_p1 holds no mismatching row
    to_window << "show " << (scenes / "basic_p2" / "game.png").string() << std::endl;
    ASSERT_TRUE(program->wait_for_stdout("[Vardant.OCR] Scan #2: 24/40", 60s));
    // The table follows its newest row; the warned one is higher up: one wheel step at a time.
    bool warned = wait_until([&] { return orange() >= 20; }, 2s);
    for (int step = 0; step < 10 && !warned; ++step) {
        tool("/usr/bin/xdotool",
             {"mousemove", std::to_string(x + 500), std::to_string(y + 500), "click", "4"});
        warned = orange() >= 20;
    }
    if (const char* shots = std::getenv("VARDANT_SCREENSHOT_DIR")) {
        fs::copy_file(grab(), fs::path(shots) / "skills_scan_e2e.png", fs::copy_options::overwrite_existing);
    }
    EXPECT_TRUE(warned);  // basic_p2's "Echo Sounding"

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(kProcessEnd), std::optional<int>(0));
    to_window.close();
    fake.stop();
}

}  // namespace
}  // namespace vardant::test
