// The weapon calculator's shots: written and decodable, with the stats
// panel's accent headings blended where the panel stands and the scripts'
// figures computed by the real helper.
#include <gtest/gtest.h>

#include <QImage>
#include <iostream>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/ui/image_colors.h"
#include "tools/screenshots/overlay_shot.h"

namespace vardant {
namespace {

TEST(CalcScreenshots, WritesTheCalculatorShots) {
    const char* names[] = {"itemoverlay-calc-ranged",  "itemoverlay-calc-melee",
                           "itemoverlay-calc-popup",   "itemoverlay-stats-default",
                           "itemoverlay-tiers-custom", "itemoverlay-tiers-market",
                           "itemoverlay-construction"};
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR"));
    std::filesystem::remove_all(out);
    std::string only;
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--only", only, "--js-host", test::env_path("VARDANT_JS_HOST").string()},
         {},
         {}},
        std::chrono::seconds(180));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("no usable vardant-js-host"), std::string::npos) << result.err;
    std::cout << "calculator shots in " << out.string() << "\n";
    for (const char* name : names) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }
    // The panel stands 4 px right of the 340 px card at (400, 50); its
    // section headings are #00ccff.
    const QImage backdrop = tools::compose_overlay_shot({}).convertToFormat(QImage::Format_RGB32);
    const QRect panel(744, 50, 200, 300);
    for (const char* name : {"itemoverlay-calc-ranged", "itemoverlay-stats-default"}) {
        const QImage shot = QImage(QString::fromStdString((out / (std::string(name) + ".png")).string()))
                                .convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(test::holds_blended(shot, backdrop, panel, QColor("#00ccff"), 0.85)) << name;
        EXPECT_FALSE(test::holds_blended(shot, backdrop, QRect(950, 50, 300, 300), QColor("#00ccff"), 0.85))
            << name;
    }
    // The tier calculator's totals stand at the foot of its sums, right of the card's tab strip.
    const QImage tiers = QImage(QString::fromStdString((out / "itemoverlay-tiers-custom.png").string()))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(test::holds_blended(tiers, backdrop, QRect(640, 265, 100, 40), QColor("#00ccff"), 0.85));
    EXPECT_FALSE(test::holds_blended(tiers, backdrop, QRect(440, 265, 150, 40), QColor("#00ccff"), 0.85));
}

}  // namespace
}  // namespace vardant
