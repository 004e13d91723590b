// The shell demo under a real X server: where the window opens, what it
// paints, a sidebar click and the mouse's Back button, and the search popup
// typed into with xdotool, checked on grabs of the screen.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace vardant {
namespace {

// Runs the shell demo and a fake service as separate processes on a virtual display and judges the
// demo from outside, by the geometry it prints, the windows xdotool reports and the pixels of
// screen grabs read by a probe program. Grabs go to a single image file: grab_until() refreshes it
// until a colour appears, and pixel() and count() then read that last frame. Rectangles are in
// screen coordinates, while grab_until(), pixel() and click_window() take offsets from the
// window's corner, so the window member must be filled before they are used.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// A trailing separator adds no empty part, so "id\n" gives one part and empty text gives none.
// Separators side by side do give an empty part, which callers have to expect.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        parts.push_back(part);
    return parts;
}

// "410,190,1100,700" becomes x 410, y 190, w 1100, h 700. A wrong number of parts throws, as does
// a part that does not start with a number.
Rect parse_rect(const std::string& text) {
    const auto parts = split(text, ',');
    if (parts.size() != 4)
        throw std::runtime_error("not a rectangle: " + text);
    return {std::stoi(parts[0]), std::stoi(parts[1]), std::stoi(parts[2]), std::stoi(parts[3])};
}

class ShellDemoXvfb : public ::testing::Test {
protected:
    // The screen size fixes the expected window position: (1920 - 1100) / 2 = 410 and (1080 - 700)
    // / 2 = 190.
    ShellDemoXvfb() : xvfb(std::chrono::seconds(20), "1920x1080x24") {}

    // Shared by the demo, the service and the tools, so they all meet on the same display. HOME
    // points into the temporary folder to keep the user's own settings out of the run.
    std::vector<std::pair<std::string, std::string>> env() const {
        return {{"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", temp.path().string()}};
    }

    test::ProcessResult run(const std::string& program, std::vector<std::string> args) const {
        return test::run_process({program, std::move(args), env(), {}}, std::chrono::seconds(20));
    }
    std::string xdotool(std::vector<std::string> args) const { return run("/usr/bin/xdotool", std::move(args)).out; }
    std::string probe(std::vector<std::string> args) const {
        std::string out = run(test::env_path("VARDANT_SCREEN_PROBE").string(), std::move(args)).out;
        // The line end has to go, or comparing the output with a colour such as "#222222" would
        // never succeed.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    // Grabs the screen until the window's spot shows `hex`.
    bool grab_until(int x, int y, const std::string& hex) {
        // Each try takes a new grab, and the one that matched stays in the file for the checks
        // that follow. With the window at 410,190, offset 300,150 reads screen pixel 710,340.
        return test::wait_until(
            [&] {
                probe({"grab", shot.string()});
                return probe({"pixel", shot.string(), std::to_string(window.x + x), std::to_string(window.y + y)}) ==
                       hex;
            },
            std::chrono::seconds(15));
    }
    std::string pixel(int x, int y) const {
        return probe({"pixel", shot.string(), std::to_string(window.x + x), std::to_string(window.y + y)});
    }
    // Unlike pixel(), this takes a screen rectangle and adds no window offset.
    int count(const Rect& r, const std::string& hex, int tolerance = 0) const {
        return std::stoi(probe({"count", shot.string(), std::to_string(r.x), std::to_string(r.y), std::to_string(r.w),
                                std::to_string(r.h), hex, std::to_string(tolerance)}));
    }
    // The arrows are thin antialiased strokes: their enabled tint shows in
    // pixels close to #aaaaaa, never in the disabled ones.
    int muted_pixels(const Rect& r) const { return count(r, "#aaaaaa", ARROW_TOLERANCE); }
    // 0xaa is 170 and the disabled tint 0x55 is 85, so a tolerance of 12 keeps the two well apart.
    static constexpr int ARROW_TOLERANCE = 12;
    void click_window(int x, int y, const std::string& button = "1") const {
        xdotool({"mousemove", std::to_string(window.x + x), std::to_string(window.y + y)});
        xdotool({"click", button});
    }
    // Visible windows of the demo process.
    std::vector<std::string> demo_windows() const {
        // The popup belongs to the same process as the main window, so both are listed here. The
        // demo must have been started.
        return split(xdotool({"search", "--onlyvisible", "--pid", std::to_string(demo->pid())}), '\n');
    }

    // Declared ahead of the processes so that it is destroyed after them and they never lose their
    // display while running.
    test::Xvfb xvfb;
    test::TempDir temp;
    std::filesystem::path shot = temp.path() / "screen.png";
    std::unique_ptr<test::ProcessRunner> fake;
    std::unique_ptr<test::ProcessRunner> demo;
    std::map<std::string, Rect> geometry;
    Rect window;
};

TEST_F(ShellDemoXvfb, OpensCentredPaintsTheFrameAndWalksTheHistory) {
    fake = std::make_unique<test::ProcessRunner>(test::ProcessOptions{
        test::fake_service_binary(),
        {"--port", "0", "--fixtures", (test::fixtures_dir() / "ui" / "service").string()}, env(), {}});
    ASSERT_TRUE(fake->wait_for_stdout("listening on 127.0.0.1:"));
    // Output can arrive in pieces; without the line end the port might be read with digits
    // missing.
    ASSERT_TRUE(fake->wait_for_stdout("\n"));
    const std::string out = fake->stdout_text();
    const std::string port = out.substr(out.find(':') + 1, out.find('\n') - out.find(':') - 1);
    const std::string base = "http://127.0.0.1:" + port;

    demo = std::make_unique<test::ProcessRunner>(test::ProcessOptions{
        test::env_path("VARDANT_SHELL_DEMO"),
        {"--print-geometry", "--config", (temp.path() / "c.json").string(), "--site-base", base, "--api-base",
         base + "/pub"},
        env(),
        {}});
    ASSERT_TRUE(demo->wait_for_stdout("geometry search", std::chrono::seconds(20))) << demo->stderr_text();
    // Again waits for the line to be complete, here the search field's, before its rectangle is
    // parsed.
    ASSERT_TRUE(test::wait_until([&] { return demo->stdout_text().find('\n', demo->stdout_text().find("geometry search")) != std::string::npos; }));
    for (const std::string& line : split(demo->stdout_text(), '\n')) {
        const auto parts = split(line, ' ');
        if (parts.size() == 3 && parts[0] == "geometry")
            geometry[parts[1]] = parse_rect(parts[2]);
    }

    // One visible window titled "Vardant", centred on the screen at 1100x700.
    const std::string found = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Vardant$"});
    ASSERT_EQ(split(found, '\n').size(), 1u) << found;
    const std::string placement = xdotool({"getwindowgeometry", "--shell", split(found, '\n')[0]});
    EXPECT_NE(placement.find("X=410\nY=190\nWIDTH=1100\nHEIGHT=700"), std::string::npos) << placement;
    // The helpers depend on this value from here on. It comes from the demo itself, so it is
    // compared with the position xdotool reported.
    window = geometry.at("window");
    EXPECT_EQ(window.x, 410);
    EXPECT_EQ(window.y, 190);

    ASSERT_TRUE(grab_until(300, 150, "#222222"));
    // At x = 1, the sidebar's left edge, #60b0ff marks the current page's button: at the start
    // that is the one at y = 56, not the Wiki button at 104. The #555555 spots lie on the dividing
    // lines.
    const std::pair<std::pair<int, int>, const char*> spots[] = {
        {{200, 10}, "#1a1a1a"},  {{200, 31}, "#555555"}, {{20, 400}, "#1a1a1a"},
        {{47, 400}, "#555555"},  {{1, 56}, "#60b0ff"},   {{1, 104}, "#1a1a1a"},
        {{300, 150}, "#222222"}, {{500, 678}, "#555555"}, {{500, 690}, "#1a1a1a"},
    };
    for (const auto& [spot, hex] : spots)
        EXPECT_EQ(pixel(spot.first, spot.second), hex) << spot.first << "," << spot.second;
    const Rect back = geometry.at("back");
    const Rect forward = geometry.at("forward");
    // There is no history yet, so both arrows are disabled. Finding some #555555 first shows that
    // an arrow was drawn, so the zero that follows is not just an empty area.
    EXPECT_GT(count(back, "#555555"), 0);
    EXPECT_EQ(muted_pixels(back), 0);
    EXPECT_GT(count(forward, "#555555"), 0);
    EXPECT_EQ(muted_pixels(forward), 0);

    // The Wiki button; then the mouse's Back button over the page.
    click_window(24, 104);
    ASSERT_TRUE(grab_until(1, 104, "#60b0ff"));
    EXPECT_EQ(pixel(1, 56), "#1a1a1a");
    EXPECT_GT(muted_pixels(back), 0);
    // X numbers the mouse's Back button 8. Going back must also enable the Forward arrow.
    click_window(500, 400, "8");
    ASSERT_TRUE(grab_until(1, 56, "#60b0ff"));
    EXPECT_GT(muted_pixels(forward), 0);

    // Typing into the search field opens the popup under it.
    const std::string window_id = split(found, '\n')[0];
    // xdotool types into whichever window has the focus, so it is set and waited for first.
    xdotool({"windowfocus", "--sync", window_id});
    const Rect field = geometry.at("search");
    xdotool({"mousemove", std::to_string(field.x + 20), std::to_string(field.y + field.h / 2)});
    xdotool({"click", "1"});
    xdotool({"type", "lo"});
    std::string popup_id;
    ASSERT_TRUE(test::wait_until(
        [&] {
            // Any visible window of the demo other than the main one is taken to be the popup.
            for (const std::string& id : demo_windows()) {
                if (!id.empty() && id != window_id)
                    popup_id = id;
            }
            return !popup_id.empty();
        },
        std::chrono::seconds(15)));
    const std::string popup_place = xdotool({"getwindowgeometry", "--shell", popup_id});
    Rect popup;
    for (const std::string& line : split(popup_place, '\n')) {
        const auto eq = line.find('=');
        // Skips lines that are not KEY=value, which would otherwise break the number parsing
        // below.
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const int value = std::stoi(line.substr(eq + 1));
        if (key == "X") popup.x = value;
        if (key == "Y") popup.y = value;
        if (key == "WIDTH") popup.w = value;
        if (key == "HEIGHT") popup.h = value;
    }
    EXPECT_EQ(popup.x, field.x);
    // Qt's bottom-left corner is the field's last pixel row.
    EXPECT_EQ(popup.y, field.y + field.h - 1 + 2);
    EXPECT_EQ(popup.w, 330);
    // A window can be listed as visible before it has painted, so the grab is repeated until both
    // the border at its left edge and the background inside it show in the same frame.
    ASSERT_TRUE(test::wait_until(
        [&] {
            probe({"grab", shot.string()});
            return probe({"pixel", shot.string(), std::to_string(popup.x), std::to_string(popup.y + popup.h / 2)}) ==
                       "#555555" &&
                   probe({"pixel", shot.string(), std::to_string(popup.x + 10), std::to_string(popup.y + 6)}) ==
                       "#1a1a1a";
        },
        std::chrono::seconds(15)));

    xdotool({"key", "Escape"});
    // It is enough for the popup to leave the list of visible windows; it may be hidden or
    // destroyed.
    EXPECT_TRUE(test::wait_until(
        [&] {
            const auto ids = demo_windows();
            return std::find(ids.begin(), ids.end(), popup_id) == ids.end();
        },
        std::chrono::seconds(10)));
}

}  // namespace
}  // namespace vardant
