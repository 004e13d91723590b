// The table demo under a real X server: the colours of rows, strips and
// hover, header clicks, a typed filter, the chooser and compact mode, driven
// with xdotool and checked on grabs of the screen.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace vardant {
namespace {

using namespace std::chrono_literals;

// The program as the shell would find it on PATH (the process runner does not search).
std::string on_path(const std::string& program) {
    // Without a PATH only /usr/bin is searched. The folders are tried in order and the first match
    // wins, as in a shell.
    std::istringstream folders(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (std::filesystem::exists(candidate)) return candidate.string();
    }
    // With no match the bare name goes back, so starting it fails under a name the reader can
    // recognise.
    return program;
}

class TableDemoXvfb : public ::testing::Test {
protected:
    TableDemoXvfb() : xvfb(20s, "1920x1080x24") {}

    std::vector<std::pair<std::string, std::string>> env() const {
        // The xcb platform makes the demo open real windows on this display even if the caller's
        // environment names another platform, and HOME points at the temporary folder so the
        // user's own settings stay out of it.
        return {{"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"HOME", temp.path().string()}};
    }

    test::ProcessResult run(const std::string& program, std::vector<std::string> args) const {
        return test::run_process({program, std::move(args), env(), {}}, 20s);
    }

    test::ProcessResult xdotool(std::vector<std::string> args) const {
        return run(on_path("xdotool"), std::move(args));
    }

    void click(int x, int y) const {
        // The click lands wherever the pointer is, so the move has to come first. The X server
        // keeps the position between the two xdotool processes.
        xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        xdotool({"click", "1"});
    }

    QImage grab() const {
        // Each grab overwrites the same file; an image loaded earlier is unaffected because QImage
        // reads the whole file when it is built.
        const std::string file = (temp.path() / "screen.png").string();
        run(test::env_path("VARDANT_SCREEN_PROBE").string(), {"grab", file});
        return QImage(QString::fromStdString(file));
    }

    // Grabs the screen until the spot shows `hex`; the last grab stays in `screen`.
    bool spot_becomes(int x, int y, const char* hex) {
        // Polled because the demo repaints in its own time after an event. Checks that follow can
        // read other spots of the same frame from screen.
        return test::wait_until(
            [&] {
                screen = grab();
                return test::hex_at(screen, x, y) == hex;
            },
            15s);
    }

    // Reads the "geometry <name> x,y,w,h" lines the demo printed.
    void read_geometry() {
        // Takes what has been printed so far, so it must come after "geometry done" has been seen.
        std::istringstream lines(demo->stdout_text());
        for (std::string line; std::getline(lines, line);) {
            char name[128] = {};
            QRect rect;
            int x = 0, y = 0, w = 0, h = 0;
            // Only lines that yield all five fields count, so signal lines are skipped. The width
            // 127 leaves the last byte of name for the terminator. A name printed twice keeps its
            // last rectangle.
            if (std::sscanf(line.c_str(), "geometry %127s %d,%d,%d,%d", name, &x, &y, &w, &h) == 5) {
                rect.setRect(x, y, w, h);
                geometry[name] = rect;
            }
        }
    }

    bool printed(const std::string& text, std::chrono::milliseconds deadline = 10s) {
        return demo->wait_for_stdout(text, deadline);
    }

    test::Xvfb xvfb;
    test::TempDir temp;
    // Declared after xvfb, so the demo is destroyed before the display it draws on.
    std::unique_ptr<test::ProcessRunner> demo;
    std::map<std::string, QRect> geometry;
    QImage screen;
};

TEST_F(TableDemoXvfb, PaintsSortsFiltersAndGoesCompact) {
    demo = std::make_unique<test::ProcessRunner>(test::ProcessOptions{
        test::env_path("VARDANT_TABLE_DEMO"),
        {"--rows", "2000", "--cols", "6", "--threshold", "5", "--print-geometry", "--print-signals"},
        env(),
        {}});
    ASSERT_TRUE(printed("geometry done", 30s)) << demo->stderr_text();
    read_geometry();
    // With --sync the search waits until the window is there, so no polling is needed.
    const test::ProcessResult found =
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^FancyTable demo$"});
    ASSERT_EQ(found.exit_status, 0);
    std::string window_id = found.out.substr(0, found.out.find('\n'));
    // The search prints one id per line, so the output equals the first id plus a newline only
    // when a single window matched.
    ASSERT_EQ(found.out, window_id + "\n") << "one window";

    // Colours: a spot in the right padding of the name column, row by row.
    const QRect body = geometry.at("body");
    const QRect name = geometry.at("header:name");
    const int x = name.right() - 3;
    // Rows are 28 px high and 14 is the middle: row 3 is probed 3 * 28 + 14 = 98 px below the top
    // of the body.
    const auto row_y = [&](int row) { return body.y() + row * 28 + 14; };
    // Waits for the first paint; the colour checks below then read that same grab.
    ASSERT_TRUE(spot_becomes(x, row_y(0), "#222222"));
    EXPECT_EQ(test::hex_at(screen, x, row_y(1)), "#3a3a3a");
    EXPECT_EQ(test::hex_at(screen, x, row_y(2)), "#222222");
    EXPECT_EQ(test::hex_at(screen, x, name.y() + 14), "#222222");
    // QRect::bottom() is the last row inside the rectangle, so one more is the line just under the
    // header.
    EXPECT_EQ(test::hex_at(screen, x, name.bottom() + 1), "#555555");
    const QRect name_filter = geometry.at("filter:name");
    EXPECT_EQ(test::hex_at(screen, x, name_filter.y() - 1), "#1a1a1a");

    // Hover.
    xdotool({"mousemove", std::to_string(x), std::to_string(row_y(3))});
    EXPECT_TRUE(spot_becomes(x, row_y(3), "#263042"));
    xdotool({"mousemove", std::to_string(x), std::to_string(name.y() + 14)});
    // With the pointer moved up to the header, row 3 has to fall back to its stripe, which is the
    // lighter one because 3 is odd.
    EXPECT_TRUE(spot_becomes(x, row_y(3), "#3a3a3a"));

    // Sort.
    const QRect n_header = geometry.at("header:n");
    click(n_header.x() + 10, n_header.center().y());
    ASSERT_TRUE(printed("sort_changed n ASC"));
    const QRect indicator = geometry.at("indicator:n");
    EXPECT_TRUE(test::wait_until(
        [&] {
            screen = grab();
            return test::count_color(screen, indicator, QColor("#60b0ff")) > 0;
        },
        15s));
    click(n_header.x() + 10, n_header.center().y());
    ASSERT_TRUE(printed("sort_changed n DESC"));
    click(x, row_y(0));
    // In descending order the largest of the 2000 values, 1999, is on top.
    EXPECT_TRUE(printed("row_clicked 1999"));

    // Filter.
    const QRect n_filter = geometry.at("filter:n");
    click(n_filter.center().x(), n_filter.center().y());
    xdotool({"type", ">1997"});
    // Only 1998 and 1999 are above 1997, hence two.
    ASSERT_TRUE(printed("count 2 / 2000 items"));
    // Row 3 no longer exists, so its spot has to change from the stripe to the plain body colour;
    // row 1 is still there and keeps its stripe.
    EXPECT_TRUE(spot_becomes(x, row_y(3), "#222222"));
    EXPECT_EQ(test::hex_at(screen, x, row_y(1)), "#3a3a3a");

    // Chooser.
    const QRect gear = geometry.at("config_button");
    click(gear.center().x(), gear.center().y());
    const test::ProcessResult chooser =
        xdotool({"search", "--sync", "--onlyvisible", "--name", "^Configure Columns$"});
    EXPECT_EQ(chooser.exit_status, 0);
    xdotool({"key", "Escape"});
    // Searched without --sync, since that would wait for a window to appear. The search fails once
    // nothing matches, which is the sign that the chooser has closed.
    EXPECT_TRUE(test::wait_until(
        [&] {
            return xdotool({"search", "--onlyvisible", "--name", "^Configure Columns$"}).exit_status != 0;
        },
        10s));

    // Compact: five of six columns, and the filter is gone.
    xdotool({"windowsize", window_id, "1150", "800"});
    // The full 2000 shows that the typed >1997 no longer applies.
    EXPECT_TRUE(printed("count 2000 items · 5 of 6 columns"));
}

}  // namespace
}  // namespace vardant
