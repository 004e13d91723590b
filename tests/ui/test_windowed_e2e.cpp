// The real program under a real X server, driven as a person would: the
// terms, the splash, going on offline, the main window, a second start, an
// interrupt, and declined terms. Colours are read from grabs of the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowedE2e : public ::testing::Test {
protected:
    WindowedE2e() : xvfb(20s, "1920x1080x24") {
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(temp.path() / "chat.log");
        std::ofstream(config) << R"({"chat_log_path": ")" << (temp.path() / "chat.log").string()
                              << R"(", "database_path": ")" << db.string() << R"("})";
    }

    std::vector<std::pair<std::string, std::string>> env(std::optional<pid_t> pid = std::nullopt) const {
        std::vector<std::pair<std::string, std::string>> vars{
            {"DISPLAY", xvfb.display()},
            {"QT_QPA_PLATFORM", "xcb"},
            {"HOME", temp.path().string()},
            {"XDG_RUNTIME_DIR", runtime.string()},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (temp.path() / "no-bus").string()},
            {"VARDANT_SCREEN_PROBE", test::env_path("VARDANT_SCREEN_PROBE").string()}};
        if (pid) vars.emplace_back("VARDANT_PID", std::to_string(*pid));
        return vars;
    }

    std::unique_ptr<test::ProcessRunner> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--config", config.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<test::ProcessRunner>(
            test::ProcessOptions{test::vardant_binary(), args, env(), {}});
    }

    test::ProcessResult drive(pid_t pid, std::vector<std::string> step) {
        step.insert(step.begin(), VARDANT_SOURCE_DIR "/tests/ui/drive_windowed.sh");
        return test::run_process({"/bin/bash", std::move(step), env(pid), {}}, 60s);
    }
    test::ProcessResult tool(const std::string& program, std::vector<std::string> args) {
        return test::run_process({program, std::move(args), env(), {}}, 20s);
    }
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }
    // "WxH at X,Y" of the program's one visible window named `name`.
    std::string visible_window(pid_t pid, const std::string& name) {
        std::string found;
        test::wait_until([&] {
            const auto ids = trimmed(tool("/usr/bin/xdotool", {"search", "--onlyvisible", "--pid",
                                                               std::to_string(pid), "--name", name})
                                         .out);
            if (ids.empty() || ids.find('\n') != std::string::npos) return false;
            const auto shell = tool("/usr/bin/xdotool", {"getwindowgeometry", "--shell", ids}).out;
            auto value = [&](const char* key) {
                const auto at = shell.find(std::string(key) + "=");
                return at == std::string::npos
                           ? std::string()
                           : shell.substr(at + std::strlen(key) + 1,
                                          shell.find('\n', at) - at - std::strlen(key) - 1);
            };
            found = value("WIDTH") + "x" + value("HEIGHT") + " at " + value("X") + "," + value("Y");
            return true;
        });
        return found;
    }
    std::string pixel(int x, int y) {
        const fs::path shot = temp.path() / "screen.png";
        tool("/usr/bin/xdotool", {"mousemove", "0", "0"});
        tool(test::env_path("VARDANT_SCREEN_PROBE").string(), {"grab", shot.string()});
        return trimmed(tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                            {"pixel", shot.string(), std::to_string(x), std::to_string(y)})
                           .out);
    }
    std::string config_text() const {
        std::ifstream in(config);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    test::Xvfb xvfb;
    test::TempDir temp;
    fs::path runtime = temp.path() / "runtime";
    fs::path config = temp.path() / "c.json";
    fs::path db = temp.path() / "db.sqlite";
};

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
