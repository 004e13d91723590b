// The dashboard's shots of the screenshot tool: written, readable, the start
// page with its news badges, the article with its thumbnails.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <string>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/image_colors.h"

namespace vardant {
namespace {

TEST(NewsScreenshots, WritesTheDashboardShots) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--fixtures", test::fixture_path("news/service").string(), "--only",
          "main-0-dashboard,dashboard-article,dashboard-summary", "--clock", "2024-01-01T00:00:00Z"},
         {},
         {}},
        std::chrono::seconds(180));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const char* name : {"main-0-dashboard", "dashboard-article", "dashboard-summary"}) {
        const QImage image(QString::fromStdString((out / (std::string(name) + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << name;
    }
    const QImage start(QString::fromStdString((out / "main-0-dashboard.png").string()));
    EXPECT_GT(test::count_color(start, start.rect(), QColor("#1b2838")), 100);
    // The article's still, marked, and under it the second video, whose still
    // the service lacks, as a marked stand-in; the site's picture follows below the fold.
    const QImage article(QString::fromStdString((out / "dashboard-article.png").string()));
    EXPECT_GT(test::count_color(article, article.rect(), QColor("#2a7ab0"), 8), 20000);
    EXPECT_GT(test::count_color(article, article.rect(), QColor("#333333")), 5000);
}

}  // namespace
}  // namespace vardant
