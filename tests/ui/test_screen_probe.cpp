// The screen probe's readings of a PNG file (its grab needs an X server and is
// used by the tests under Xvfb).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

struct Case {
    std::vector<std::string> args;  // after the PNG's path where it follows the command
    int exit_status;
    std::string out;
};

TEST(ScreenProbe, ReadsColoursOfAFile) {
    TempDir dir("vardant-probe");
    const std::string png = (dir.path() / "scene.png").string();
    // A dark 100x50 scene: a 5x3 accent block at 10,20, one pixel one step
    // off the accent at 40,40, and a white pixel in the corner.
    QImage scene(100, 50, QImage::Format_RGB32);
    scene.fill(QColor("#222222"));
    for (int y = 20; y < 23; ++y) {
        for (int x = 10; x < 15; ++x) scene.setPixelColor(x, y, QColor("#60b0ff"));
    }
    scene.setPixelColor(40, 40, QColor("#61afff"));
    scene.setPixelColor(99, 49, QColor("#ffffff"));
    ASSERT_TRUE(scene.save(QString::fromStdString(png)));

    const Case cases[] = {
        {{"pixel", png, "10", "20"}, 0, "#60b0ff\n"},
        {{"pixel", png, "99", "49"}, 0, "#ffffff\n"},
        {{"pixel", png, "0", "0"}, 0, "#222222\n"},
        {{"count", png, "0", "0", "100", "50", "#60b0ff"}, 0, "15\n"},
        {{"count", png, "0", "0", "100", "50", "#60b0ff", "1"}, 0, "16\n"},
        {{"count", png, "12", "0", "100", "21", "#60b0ff"}, 0, "3\n"},
        {{"count", png, "0", "0", "100", "50", "#222222"}, 0, std::to_string(5000 - 17) + "\n"},
        {{"count", png, "90", "40", "50", "50", "#ffffff"}, 0, "1\n"},
        {{"bbox", png, "0", "0", "100", "50", "#60b0ff"}, 0, "10,20,5,3\n"},
        {{"bbox", png, "0", "0", "100", "50", "#60b0ff", "1"}, 0, "10,20,31,21\n"},
        {{"bbox", png, "12", "21", "100", "50", "#60b0ff"}, 0, "12,21,3,2\n"},
        {{"bbox", png, "50", "0", "10", "10", "#60b0ff"}, 0, "none\n"},
        {{"pixel", png, "100", "0"}, 2, ""},
        {{"count", png, "0", "0", "100", "50", "60b0ff"}, 2, ""},
        {{"count", png, "0", "0", "100", "50", "#60b0ff", "-1"}, 2, ""},
        {{"bbox", png, "0", "0", "x", "50", "#60b0ff"}, 2, ""},
        {{"pixel", (dir.path() / "missing.png").string(), "0", "0"}, 1, ""},
        {{"shake"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& arg : c.args) joined += arg + " ";
        SCOPED_TRACE(joined);
        const ProcessResult result = run_process({env_path("VARDANT_SCREEN_PROBE"), c.args, {}, {}});
        EXPECT_EQ(result.exit_status, c.exit_status) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

}  // namespace
}  // namespace vardant::test
