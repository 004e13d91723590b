// The real program under a real X server, driven through drive_windowed.sh and
// xdotool, its colours read from grabs of the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowedProgram : public ::testing::Test {
protected:
    // `screen` as Xvfb takes it, "WxHxD".
    explicit WindowedProgram(const char* screen = "1920x1080x24") : xvfb(20s, screen) {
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
        if (!path.empty()) vars.emplace_back("PATH", path);
        return vars;
    }

    // The program in a package folder of this test's own (test::private_package):
    // its data cache (beside the program) is then private, so no other run's
    // cached lists stand in for this test's fake service. Returns the program.
    std::filesystem::path private_package() { return test::private_package(package); }

    // The program of the private package with `args` after the settings file,
    // in this test's folder (where its crash reports land).
    std::unique_ptr<test::ProcessRunner> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--config", config.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return std::make_unique<test::ProcessRunner>(
            test::ProcessOptions{private_package(), args, env(), temp.path()});
    }

    test::ProcessResult drive(pid_t pid, std::vector<std::string> step) {
        step.insert(step.begin(),
                    (test::env_path("VARDANT_SOURCE_DIR") / "tests/ui/drive_windowed.sh").string());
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
    // Takes the first hit of the title bar's search with one Down and Return
    // once its results popup shows (a second visible window of the program
    // named "Vardant"): keys before the hits are shown, or a second Return
    // after the hit opened, run the full search instead. Call it once the
    // query's answer came; false when the popup never showed.
    bool take_first_hit(pid_t pid) {
        const bool shown = test::wait_until(
            [&] {
                const auto ids =
                    trimmed(tool("/usr/bin/xdotool", {"search", "--onlyvisible", "--pid", std::to_string(pid),
                                                      "--name", "^Vardant$"})
                                .out);
                return ids.find('\n') != std::string::npos;
            },
            20s);
        if (shown) tool("/usr/bin/xdotool", {"key", "Down", "Return"});
        return shown;
    }
    // The screen with the pointer parked, since hovering changes colours.
    fs::path grab() {
        const fs::path shot = temp.path() / "screen.png";
        tool("/usr/bin/xdotool", {"mousemove", "0", "0"});
        tool(test::env_path("VARDANT_SCREEN_PROBE").string(), {"grab", shot.string()});
        return shot;
    }
    std::string pixel(int x, int y) {
        const fs::path shot = grab();
        return trimmed(tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                            {"pixel", shot.string(), std::to_string(x), std::to_string(y)})
                           .out);
    }
    // Bounding box "x,y,w,h" of the colour (within `tolerance`) in the area, or "none".
    std::string colour_box(int x, int y, int w, int h, const std::string& colour, int tolerance = 0) {
        const fs::path shot = grab();
        return trimmed(tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                            {"bbox", shot.string(), std::to_string(x), std::to_string(y), std::to_string(w),
                             std::to_string(h), colour, std::to_string(tolerance)})
                           .out);
    }
    // How many pixels of the area show the colour (within `tolerance`).
    int colour_count(int x, int y, int w, int h, const std::string& colour, int tolerance) {
        const fs::path shot = grab();
        return std::stoi(
            trimmed(tool(test::env_path("VARDANT_SCREEN_PROBE").string(),
                         {"count", shot.string(), std::to_string(x), std::to_string(y), std::to_string(w),
                          std::to_string(h), colour, std::to_string(tolerance)})
                        .out));
    }
    // A left click at a spot of the screen; the pointer is parked again after it.
    void click(int x, int y) {
        tool("/usr/bin/xdotool", {"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
        tool("/usr/bin/xdotool", {"mousemove", "0", "0"});
    }
    // Waits until the screen shows `colour` at x,y; returns the last colour seen.
    std::string await_pixel(int x, int y, const std::string& colour) {
        std::string seen;
        test::wait_until([&] { return (seen = pixel(x, y)) == colour; });
        return seen;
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
    fs::path package = temp.path() / "package";
    // Set before start(): the program's PATH.
    std::string path;
};

}  // namespace vardant::test
