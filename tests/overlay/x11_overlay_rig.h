#pragma once
// Driving a private X server for the overlay end-to-end tests: xdotool (XTest
// events, which meet the key grab as real keys do), window searches, screen
// colours, and what a logging fake window received up to a marker event.
// Nothing here sleeps: every wait has a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fake_window.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace vardant::test {

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
};

// Another program's solid window: the fake window titled "Other App"
// (its default title is the game's, and a game-titled window would count as the game).
inline FakeWindowOptions other_app(int x, int y, int width, int height) {
    FakeWindowOptions options;
    options.x = x;
    options.y = y;
    options.width = width;
    options.height = height;
    options.color = "3050a0";
    options.title = "Other App";
    options.log_input = true;
    return options;
}

class X11Desk {
public:
    explicit X11Desk(std::string display) : display_(std::move(display)) {}

    const std::string& display() const { return display_; }

    ProcessResult xdotool(std::vector<std::string> args) const {
        return run_process({program_on_path("xdotool"), std::move(args), {{"DISPLAY", display_}}, {}},
                           std::chrono::seconds(20));
    }

    // The ids of the windows named by `pattern`, one a line; empty when none.
    std::string search(const std::string& pattern, bool only_visible) const {
        std::vector<std::string> args{"search"};
        if (only_visible) args.emplace_back("--onlyvisible");
        args.insert(args.end(), {"--name", pattern});
        return trimmed(xdotool(std::move(args)).out);
    }

    // Waits until a window named by `pattern` is shown (or none is); false at the deadline.
    bool await_visible(const std::string& pattern, bool shown) const {
        return wait_until([&] { return search(pattern, true).empty() != shown; }, std::chrono::seconds(15));
    }

    void focus(const std::string& window) const {
        const auto result = xdotool({"windowfocus", "--sync", window});
        EXPECT_EQ(result.exit_status, 0) << result.err;
    }

    // Position and size of a window (-1 where xdotool gave nothing).
    Geometry geometry(const std::string& window) const {
        const std::string shell = xdotool({"getwindowgeometry", "--shell", window}).out;
        const auto value = [&](const std::string& key) {
            const auto at = shell.find(key + "=");
            return at == std::string::npos ? -1 : std::stoi(shell.substr(at + key.size() + 1));
        };
        return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    }

    std::string focused_name() const { return trimmed(xdotool({"getwindowfocus", "getwindowname"}).out); }

    bool await_focused_name(const std::string& name) const {
        return wait_until([&] { return focused_name() == name; });
    }

    // "#rrggbb" of the screen at x,y.
    std::string pixel(int x, int y) const {
        const auto shot = (folder_.path() / "screen.png").string();
        const auto probe = env_path("VARDANT_SCREEN_PROBE");
        run_process({probe, {"grab", shot}, {{"DISPLAY", display_}}, {}}, std::chrono::seconds(20));
        return trimmed(
            run_process({probe, {"pixel", shot, std::to_string(x), std::to_string(y)}, {}, {}}).out);
    }

    // Waits until the screen shows `colour` at x,y; returns the last colour seen.
    std::string await_pixel(int x, int y, const std::string& colour) const {
        std::string seen;
        wait_until([&] { return (seen = pixel(x, y)) == colour; }, std::chrono::seconds(15));
        return seen;
    }

    // What `window` logged from now until the marker key x arrived, after xdotool ran `args`.
    std::string input_until_marker(const FakeWindow& window, std::vector<std::string> args) const {
        const std::size_t from = window.process->stdout_text().size();
        xdotool(std::move(args));
        xdotool({"key", "x"});
        std::string seen;
        const bool marker = wait_until([&] {
            seen = window.process->stdout_text().substr(from);
            return seen.find("key x down") != std::string::npos;
        });
        EXPECT_TRUE(marker) << "no marker key; the window logged: " << seen;
        return seen.substr(0, seen.find("key x down"));
    }

    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

private:
    std::string display_;
    TempDir folder_;
};

// The text a process wrote to stdout since `from`.
inline std::string output_since(const ProcessRunner& process, std::size_t from) {
    return process.stdout_text().substr(from);
}

// Waits until the process's output since `from` holds `text`.
inline bool await_output_since(const ProcessRunner& process, std::size_t from, const std::string& text,
                               std::chrono::milliseconds deadline = std::chrono::seconds(15)) {
    return wait_until([&] { return output_since(process, from).find(text) != std::string::npos; }, deadline);
}

}  // namespace vardant::test
