// The Maps page's and the map overlay's shots of the screenshot tool on the
// maps fixtures: written at their sizes, the map at the page's centre, the
// dropdown's active row under the search box, the overlay's info window.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {
namespace {

bool colour_near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Pixels of `area` within `tolerance` of `color`.
int count_near(const QImage& image, QRect area, QColor color, int tolerance) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += colour_near(image.pixelColor(x, y), color, tolerance);
    return count;
}

TEST(MapsPageScreenshots, WritesThePageShots) {
    TempDir temp("vardant-maps-page-shots");
    const std::filesystem::path out = temp.path() / "shots";
    const std::vector<std::string> names{"maps-page-calypso", "maps-page-search-atl",
                                         "maps-page-info-teleporter", "maps-page-info-mobarea",
                                         "maps-page-layers-all"};
    const std::vector<std::string> overlay_names{"maps-overlay-s-info", "maps-overlay-m-info",
                                                 "maps-overlay-minified"};
    std::string only;
    for (const auto& name : names) only += (only.empty() ? "" : ",") + name;
    for (const auto& name : overlay_names) only += "," + name;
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
    for (const std::string& name : overlay_names) {
        const std::filesystem::path file = out / (name + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        shots[name] = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shots[name].size(), QSize(1920, 1080)) << name;
    }
    // The overlay's title bar at (100, 100), the info window inside the map
    // area of either size (the small overlay ends near x 584) and nothing
    // beside the small one.
    const QColor panel_bg(0x11, 0x11, 0x17);
    EXPECT_GE(count_near(shots["maps-overlay-s-info"], QRect(480, 300, 40, 20), panel_bg, 12), 400);
    EXPECT_EQ(count_near(shots["maps-overlay-s-info"], QRect(600, 300, 40, 20), panel_bg, 12), 0);
    EXPECT_GE(count_near(shots["maps-overlay-m-info"], QRect(700, 300, 40, 20), panel_bg, 12), 400);
    EXPECT_EQ(count_near(shots["maps-overlay-minified"], QRect(600, 300, 40, 20), panel_bg, 12), 0);
    // The whole map at the smallest zoom: its colour at the centre, black beyond its sides.
    const QImage& calypso = shots["maps-page-calypso"];
    EXPECT_GE(count_near(calypso, QRect(500, 270, 100, 100), QColor(0x2a, 0x4d, 0x69), 12), 5000);
    EXPECT_EQ(count_near(calypso, QRect(40, 150, 20, 200), QColor(Qt::black), 12), 20 * 200);
    // The active row of the dropdown lies under the search box (which ends near y 96).
    const QImage& search = shots["maps-page-search-atl"];
    EXPECT_GE(count_near(search, QRect(30, 105, 200, 30), QColor(0x44, 0x44, 0x44), 4), 2000);
    EXPECT_EQ(count_near(shots["maps-page-calypso"], QRect(30, 105, 200, 30), QColor(0x44, 0x44, 0x44), 4),
              0);
}

}  // namespace
}  // namespace vardant::test
