// The overlay shots of the screenshot tool: written, and the colours a person
// looks for sit where they belong (blended at the overlays' opacity over the
// stand-in backdrop). Everything else is for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"
#include "tools/screenshots/overlay_shot.h"

namespace vardant {
namespace {

constexpr double kOpacity = 0.85;

bool holds_blended(const QImage& image, const QImage& backdrop, const QRect& area, const QColor& color) {
    return test::holds_blended(image, backdrop, area, color, kOpacity);
}

TEST(OverlayScreenshots, WritesTheOverlayShotsWithTheirColours) {
    const char* names[] = {"overlay-toasts", "overlay-notifications", "overlay-notifications-unfolded",
                           "overlay-confirm", "overlay-confirm-long"};
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR"));
    std::filesystem::remove_all(out);
    std::string only;
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"), {out.string(), "--only", only}, {}, {}},
                          std::chrono::seconds(120));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "overlay shots in " << out.string() << "\n";
    for (const char* name : names) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }

    const QImage backdrop = tools::compose_overlay_shot({}).convertToFormat(QImage::Format_RGB32);
    auto shot = [&](const char* name) {
        return QImage(QString::fromStdString((out / (std::string(name) + ".png")).string()))
            .convertToFormat(QImage::Format_RGB32);
    };
    // The toasts' left borders, in the column at the stack's left edge.
    const QImage toasts = shot("overlay-toasts");
    const QRect border_column(1919 - 320 - 16, 0, 3, 1080);
    EXPECT_TRUE(holds_blended(toasts, backdrop, border_column, QColor("#00ccff"))) << "Trade";
    EXPECT_TRUE(holds_blended(toasts, backdrop, border_column, QColor("#fbbf24"))) << "Global";
    // An unread dot at the rows' left edge (the overlay stands at 760, 240).
    EXPECT_TRUE(
        holds_blended(shot("overlay-notifications"), backdrop, QRect(760, 272, 20, 468), QColor("#00ccff")));
    // The warning colour in the title bar and in the detail lines of the dialog at (770, 360).
    const QImage confirm = shot("overlay-confirm");
    EXPECT_TRUE(holds_blended(confirm, backdrop, QRect(770, 360, 380, 24), QColor("#f59e0b"))) << "title";
    EXPECT_TRUE(holds_blended(confirm, backdrop, QRect(770, 400, 380, 100), QColor("#f59e0b"))) << "lines";
}

TEST(OverlayScreenshots, WritesTheSearchBarShotsWithTheirColours) {
    const char* names[] = {"overlay-search-bar",      "overlay-search-focused",   "overlay-search-results",
                           "overlay-search-menu",     "overlay-search-not-found", "overlay-search-unread",
                           "overlay-category-picker", "overlay-standins"};
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR")) / "search";
    std::filesystem::remove_all(out);
    std::string only;
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"), {out.string(), "--only", only}, {}, {}},
                          std::chrono::seconds(120));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "search bar shots in " << out.string() << "\n";
    auto shot = [&](const char* name) {
        return QImage(QString::fromStdString((out / (std::string(name) + ".png")).string()))
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const char* name : names) EXPECT_FALSE(shot(name).isNull()) << name;

    const QImage backdrop = tools::compose_overlay_shot({}).convertToFormat(QImage::Format_RGB32);
    // The bar stands at (100, 100); right of its logo the focus border, and in the list the highlighted row.
    const QRect field_row(134, 100, 316, 40);
    EXPECT_FALSE(holds_blended(shot("overlay-search-bar"), backdrop, field_row, QColor("#00ccff")));
    EXPECT_TRUE(holds_blended(shot("overlay-search-focused"), backdrop, field_row, QColor("#00ccff")));
    EXPECT_TRUE(holds_blended(shot("overlay-search-results"), backdrop, QRect(100, 150, 350, 250),
                              QColor("#00ccff")));
    // The unread dot at the logo's top-right corner.
    const QRect logo(100, 100, 40, 40);
    EXPECT_TRUE(holds_blended(shot("overlay-search-unread"), backdrop, logo, QColor("#e53935")));
    EXPECT_FALSE(holds_blended(shot("overlay-search-bar"), backdrop, logo, QColor("#e53935")));
}

}  // namespace
}  // namespace vardant
