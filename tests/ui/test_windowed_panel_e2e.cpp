// The notification panel and the settings page in the real program under a
// real X server: the bell opens the panel between the sidebar and the status
// bar, a press elsewhere closes it, the bell toggles it, and the gear opens
// Settings without ending the program.
#include <csignal>

#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;
using WindowedPanelE2e = test::WindowedProgram;

// Where the main window stands on the 1920x1080 screen with no window manager.
constexpr int kMainX = 410;
constexpr int kMainY = 190;

TEST_F(WindowedPanelE2e, BellOpensAndClosesThePanelAndTheGearOpensSettings) {
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string()
                          << R"(", "tos_accepted_version": "1.0"})";
    auto program = start();
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    ASSERT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;

    auto press = [&](int x, int y) { click(kMainX + x, kMainY + y); };
    auto at = [&](int x, int y, const std::string& colour) {
        return await_pixel(kMainX + x, kMainY + y, colour);
    };
    constexpr const char* frame = "#555555";
    constexpr const char* page = "#222222";
    const std::pair<int, int> bell{24, 606};

    // The panel's left, right and top frame; the page shows just above its top edge.
    ASSERT_EQ(at(48, 300, page), page);
    press(bell.first, bell.second);
    EXPECT_EQ(at(48, 300, frame), frame);
    EXPECT_EQ(at(427, 300, frame), frame);
    EXPECT_EQ(at(200, 700 - 22 - 500, frame), frame);
    EXPECT_EQ(at(200, 700 - 22 - 500 - 1, page), page);

    // A press on the page, away from the panel and the bell, closes it.
    press(700, 100);
    EXPECT_EQ(at(48, 300, page), page);

    // The bell on its own toggles it: open, then closed again.
    press(bell.first, bell.second);
    EXPECT_EQ(at(48, 300, frame), frame);
    press(bell.first, bell.second);
    EXPECT_EQ(at(48, 300, page), page);

    // The gear marks its sidebar row and the program keeps running on the settings page.
    press(24, 654);
    EXPECT_EQ(at(1, 654, "#60b0ff"), "#60b0ff");
    EXPECT_EQ(program->wait_for_exit(0ms), std::nullopt) << program->stderr_text();

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0)) << program->stderr_text();
}

}  // namespace
}  // namespace vardant
