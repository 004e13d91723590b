// The real program under a real X server, driven as a person would: the
// terms, the splash, going on offline, the main window, a second start, an
// interrupt, and declined terms. Colours are read from grabs of the screen.
#include <csignal>

#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using WindowedE2e = test::WindowedProgram;

TEST_F(WindowedE2e, TermsSplashOfflineMainWindowSecondStartAndInterrupt) {
    auto program = start();
    // Without a window manager the dialog's place is Qt's choice; its size and look are ours.
    const std::string terms = visible_window(program->pid(), "^Terms of Use & Privacy — Please Review$");
    ASSERT_EQ(terms.rfind("580x540 at ", 0), 0u) << terms;
    const auto comma = terms.find(',');
    const int terms_x = std::stoi(terms.substr(11, comma - 11));
    const int terms_y = std::stoi(terms.substr(comma + 1));
    EXPECT_EQ(pixel(terms_x + 10, terms_y + 10), "#333333");
    ASSERT_EQ(drive(program->pid(), {"accept-terms"}).exit_status, 0);
    EXPECT_TRUE(test::wait_until(
        [&] { return config_text().find(R"("tos_accepted_version": "1.0")") != std::string::npos; }));

    EXPECT_EQ(visible_window(program->pid(), "^Vardant$"), "400x500 at 760,290");
    EXPECT_EQ(pixel(760 + 12, 290 + 250), "#222222");
    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    EXPECT_TRUE(program->wait_for_stdout("[Vardant.App] Auth: offline"));

    const auto main = drive(program->pid(), {"wait-main"});
    ASSERT_EQ(main.exit_status, 0) << main.err;
    EXPECT_NE(main.out.find("1100x700 at 410,190"), std::string::npos) << main.out;
    EXPECT_EQ(pixel(410 + 1, 190 + 56), "#60b0ff");

    auto second = start({"--verbose"});
    EXPECT_EQ(second->wait_for_exit(20s), std::optional<int>(0));
    EXPECT_NE(second->stdout_text().find("[Vardant.App] Another instance is running — requesting foreground"),
              std::string::npos);

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
}

TEST_F(WindowedE2e, DeclinedTermsChangeNothing) {
    const std::string before = config_text();
    auto program = start();
    ASSERT_EQ(drive(program->pid(), {"decline-terms"}).exit_status, 0);
    EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(0));
    EXPECT_EQ(config_text(), before);
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
}

TEST_F(WindowedE2e, InterruptsDuringTheSplash) {
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string()
                          << R"(", "tos_accepted_version": "1.0"})";
    auto program = start();
    ASSERT_EQ(visible_window(program->pid(), "^Vardant$").rfind("400x500", 0), 0u);
    program->send_signal(SIGINT);
    auto later = start({"--verbose"});
    EXPECT_EQ(later->wait_for_exit(20s), std::optional<int>(0));
    EXPECT_NE(later->stdout_text().find("[Vardant.App] Another instance is running — requesting foreground"),
              std::string::npos);
    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(20s), std::optional<int>(1));
}

}  // namespace
}  // namespace vardant
