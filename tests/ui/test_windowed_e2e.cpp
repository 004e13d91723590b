// The real program under a real X server, driven as a person would: the
// terms, the splash, going on offline, the main window, a second start, an
// interrupt, declined terms, and a sign-in whose tokens cannot be kept.
// Colours are read from grabs of the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "tests/auth/oauth_test_support.h"
#include "tests/support/fake_service_process.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "tests/ui/windowed_program.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using WindowedE2e = test::WindowedProgram;

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

std::optional<Box> parse_box(const std::string& text) {
    Box box;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &box.x, &box.y, &box.w, &box.h) != 4) return std::nullopt;
    return box;
}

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
    EXPECT_EQ(second->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    EXPECT_NE(second->stdout_text().find("[Vardant.App] Another instance is running — requesting foreground"),
              std::string::npos);

    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(db.string() + "-wal"));
}

TEST_F(WindowedE2e, DeclinedTermsChangeNothing) {
    const std::string before = config_text();
    auto program = start();
    ASSERT_EQ(drive(program->pid(), {"decline-terms"}).exit_status, 0);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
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
    EXPECT_EQ(later->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    EXPECT_NE(later->stdout_text().find("[Vardant.App] Another instance is running — requesting foreground"),
              std::string::npos);
    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(1));
}

// The browser step completes (the shim fetches the sign-in page, which
// approves at once), but without a Secret Service the tokens cannot be kept,
// so the sign-in fails and the splash offers it again.
TEST_F(WindowedE2e, FailedSignInShowsTheErrorAndOffersTheButtonAgain) {
    test::FakeServiceProcess fake;
    path = (test::env_path("VARDANT_SOURCE_DIR") / "tests/auth").string() + ":" + std::getenv("PATH");
    std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                          << R"(", "database_path": ")" << db.string() << R"(", "vardant_base_url": ")"
                          << fake.site_base() << R"(", "api_base_url": ")" << fake.site_base() << "/pub"
                          << R"(", "oauth_redirect_port": )" << test::free_port()
                          << R"(, "tos_accepted_version": "1.0"})";
    auto program = start();
    ASSERT_EQ(visible_window(program->pid(), "^Vardant$"), "400x500 at 760,290");
    EXPECT_EQ(pixel(760 + 12, 290 + 250), "#222222");

    // The login button has faded in once column x = 70 holds its full height of accent.
    const auto login_button = [&]() -> std::optional<Box> {
        std::optional<Box> found;
        test::wait_until([&] {
            found = parse_box(colour_box(760 + 70, 290, 1, 500, "#60b0ff"));
            return found && found->h >= 36;
        });
        if (!found || found->h < 36) return std::nullopt;
        return found;
    };
    const auto button = login_button();
    ASSERT_TRUE(button.has_value());
    const int row = button->y + button->h / 2;
    EXPECT_EQ(pixel(760 + 61, row), "#60b0ff");
    EXPECT_EQ(pixel(760 + 338, row), "#60b0ff");
    EXPECT_NE(pixel(760 + 58, row), "#60b0ff");
    EXPECT_NE(pixel(760 + 341, row), "#60b0ff");

    tool("/usr/bin/xdotool", {"mousemove", std::to_string(760 + 200), std::to_string(row), "click", "1"});
    tool("/usr/bin/xdotool", {"mousemove", "0", "0"});
    EXPECT_TRUE(fake.process().wait_for_stdout("POST /api/oauth/token ", 30s))
        << fake.process().stdout_text();
    const int below = button->y + button->h;
    EXPECT_TRUE(test::wait_until(
        [&] { return colour_box(760, below, 400, 290 + 500 - below, "#ff6b6b", 8) != "none"; }, 30s));
    const auto again = login_button();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->y, button->y);

    ASSERT_EQ(drive(program->pid(), {"offline"}).exit_status, 0);
    EXPECT_TRUE(program->wait_for_stdout("[Vardant.App] Auth: offline"));
    ASSERT_EQ(drive(program->pid(), {"wait-main"}).exit_status, 0);
    program->send_signal(SIGINT);
    EXPECT_EQ(program->wait_for_exit(test::kProcessEnd), std::optional<int>(0));
    // The log that the failure line points at, in the program's data folder.
    const std::string logged = test::read_file(package / "data" / "vardant.log");
    EXPECT_NE(logged.find("[Vardant.Auth] Token exchange failed: "), std::string::npos) << logged;
    EXPECT_NE(logged.find("[Vardant.App] Auth: offline"), std::string::npos) << logged;
}

}  // namespace
}  // namespace vardant
