// The scan overlays' shots from the screenshot tool.
#include <gtest/gtest.h>

#include <QImage>

#include <iostream>

#include "client/core/config.h"
#include "tests/skills/shot_run.h"
#include "tests/support/ocr/frame_source.h"
#include "tests/support/ocr/panel_scene.h"
#include "tests/support/ocr/scan_fixture.h"
#include "tests/support/ui/image_colors.h"
#include "tools/screenshots/overlay_shot.h"

namespace vardant::test {
namespace {

// Pixels where `color` at `alpha` (window opacity times the colour's own)
// over the shot's backdrop lies within 6 per channel.
int count_blended(const QImage& shot, const QImage& backdrop, QColor color, double alpha) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Coordinates come from the shot, so the backdrop must be at least as large and
            // composed at the same origin.
            const QColor under = backdrop.pixelColor(x, y);
            const QColor seen = shot.pixelColor(x, y);
            // The blend stays a double, so only the shot's own rounding uses up the margin. A
            // green of 221 at 40/255 over 100 gives 118.98, so seen values from 113 to 124 count.
            auto blend = [&](int top, int bottom) { return top * alpha + bottom * (1 - alpha); };
            n += std::abs(seen.red() - blend(color.red(), under.red())) <= 6 &&
                 std::abs(seen.green() - blend(color.green(), under.green())) <= 6 &&
                 std::abs(seen.blue() - blend(color.blue(), under.blue())) <= 6;
        }
    }
    return n;
}

TEST(ScanOverlayScreenshots, WritesEveryShotWithItsColours) {
    const char* names[] = {"scan_summary",   "scan_summary_collapsed", "scan_summary_complete",
                           "scan_highlight", "scan_highlight_debug",   "confirm_shrinkage"};
    const ProcessResult result = run_skill_shots({std::begin(names), std::end(names)});
    // Stops here on failure, because everything below reads the files this run writes.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "scan overlay shots in " << env_path("VARDANT_SHOTS_DIR").string() << "\n";
    auto shot = skill_shot;
    for (const char* name : names) EXPECT_FALSE(shot(name).isNull()) << name;

    // Composed by the tool's own function with no overlay on it, which gives the exact pixels that
    // lie under the panel in the shots.
    const QImage backdrop = tools::compose_overlay_shot({}).convertToFormat(QImage::Format_RGB32);
    const double opacity = AppConfig().overlay_opacity();
    const QImage summary = shot("scan_summary");
    // Edge pixels of smoothed text are mixed further and do not match, so a low minimum is enough
    // to show that the colour is there.
    EXPECT_GT(count_blended(summary, backdrop, QColor("#f59e0b"), opacity), 20);  // the warning line
    EXPECT_GT(count_blended(summary, backdrop, QColor("#00ccff"), opacity), 20);  // Mark Complete
    EXPECT_GT(count_blended(summary, backdrop, QColor("#ff6b6b"), opacity), 20);  // Cancel
    const QImage complete = shot("scan_summary_complete");
    EXPECT_EQ(count_blended(complete, backdrop, QColor("#ff6b6b"), opacity), 0) << "Cancel hidden";
    // The highlight lies over the game capture the reader read, at the game window's place.
    const cv::Mat capture = render_scene(ScanFixtureOptions{}.template_scene);
    const auto game = FrameSource().find_window();
    ASSERT_TRUE(game);
    // The image only wraps the capture's memory, with its row stride and blue-first channel order;
    // the copy gives it pixels of its own that do not depend on the capture.
    const QImage scene = QImage(capture.data, capture.cols, capture.rows,
                                static_cast<qsizetype>(capture.step), QImage::Format_BGR888)
                             .copy();
    const QImage over_game = tools::compose_overlay_shot({}, scene, QPoint(game->x, game->y))
                                 .convertToFormat(QImage::Format_RGB32);
    const QImage highlight = shot("scan_highlight");
    // The alpha here is the fill's own, without the window opacity used for the summary. The
    // backdrop has to include the game scene, since the bands are blended over it.
    EXPECT_GT(count_blended(highlight, over_game, QColor(0, 221, 102), 40 / 255.0),
              1000);  // the read rows' bands
}

}  // namespace
}  // namespace vardant::test
