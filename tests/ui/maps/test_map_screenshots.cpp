// The map canvas's six shots of the screenshot tool on the maps fixtures:
// written, of the canvas's size, and with the colours the drawing rules give
// at known places. The canvas is 1100 x 640 on a 512-pixel picture at the
// smallest zoom: 1.25 widget pixels per image pixel, the picture from x 230
// to 870, so image (x, y) lies at widget (230 + 1.25 x, 1.25 y).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <string>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

QPoint widget_at(double x, double y) {
    return QPoint(static_cast<int>(230 + 1.25 * x), static_cast<int>(1.25 * y));
}

// `over` at `opacity` over `under`, per channel.
QColor blend(QColor over, double opacity, QColor under) {
    const auto mix = [&](int a, int b) {
        return static_cast<int>(std::lround(a * opacity + b * (1 - opacity)));
    };
    return QColor(mix(over.red(), under.red()), mix(over.green(), under.green()),
                  mix(over.blue(), under.blue()));
}

::testing::AssertionResult near(QColor actual, QColor expected, int tolerance) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

TEST(MapsCanvasScreenshots, WritesTheSixShotsWithTheirColours) {
    TempDir temp("vardant-maps-shots");
    const std::filesystem::path out = temp.path() / "shots";
    const std::vector<std::string> names{
        "maps-canvas-whole",         "maps-canvas-all-layers",    "maps-canvas-selected-hovered",
        "maps-canvas-search-dimmed", "maps-canvas-zoom5-polygon", "maps-canvas-tooltip"};
    std::string only;
    for (const auto& name : names) only += (only.empty() ? "" : ",") + name;
    const ProcessResult result =
        run_process({env_path("VARDANT_SCREENSHOTS"),
                     {out.string(), "--only", only, "--fixtures", fixture_path("maps/service").string()},
                     {},
                     {}},
                    std::chrono::seconds(120));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::map<std::string, QImage> shots;
    for (const std::string& name : names) {
        const std::filesystem::path file = out / (name + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        shots[name] = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shots[name].size(), QSize(1100, 640)) << name;
    }
    const QImage picture(QString::fromStdString(fixture_path("maps/service/maps/calypso.jpg").string()));
    ASSERT_EQ(picture.size(), QSize(512, 512));

    // Port Atlantis, the selected teleporter at the picture's centre.
    EXPECT_EQ(shots["maps-canvas-selected-hovered"].pixelColor(widget_at(256, 256)), QColor(255, 255, 0));
    // Camp Icarus, an unselected teleporter, at 0.85 over the picture.
    EXPECT_TRUE(near(shots["maps-canvas-whole"].pixelColor(widget_at(384, 384)),
                     blend(QColor(0, 255, 255), 0.85, picture.pixelColor(384, 384)), 3));
    // Green Valley, a land area that is no search hit, grey at 0.25.
    EXPECT_TRUE(near(shots["maps-canvas-search-dimmed"].pixelColor(widget_at(128, 416)),
                     blend(QColor(136, 136, 136), 0.25, picture.pixelColor(128, 416)), 3));
    // A 20-pixel strip beyond the picture's left edge is black; it keeps clear
    // of the markers at the picture's corner, which reach 5 px past the edge.
    const QImage& whole = shots["maps-canvas-whole"];
    for (int y = 0; y < 640; y += 7) {
        for (int x = 200; x < 220; ++x) ASSERT_EQ(whole.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
    }
}

}  // namespace
}  // namespace vardant::test
