// The hunt page's shots of the screenshot tool: written, readable, and the
// page painted where a person expects it.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant {
namespace {

// Runs the screenshot program named by VARDANT_SCREENSHOTS once for nine hunt views, then loads
// the PNG files it wrote. The view names are joined into a single comma-separated --only value and
// serve again as file names. Fixture data and a clock time are passed as arguments.
TEST(HuntScreenshots, WritesTheHuntShots) {
    test::TempDir temp("hunt-shots");
    const auto out = temp.path() / "shots";
    const std::vector<std::string> names{"hunt-current",      "hunt-session",       "hunt-analytics",
                                         "hunt-overlay",      "hunt-history",       "hunt-settings",
                                         "hunt-kill-details", "hunt-custom-markup", "dialog-hunt-markup"};
    std::string only;
    for (const auto& name : names) only += (only.empty() ? "" : ",") + name;
    const auto result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"),
                           {out.string(), "--fixtures", (test::fixtures_dir() / "hunt" / "service").string(),
                            "--only", only, "--clock", "2024-05-01T12:02:00Z"},
                           {},
                           {}},
                          std::chrono::seconds(120));
    // Stops the test on a failed run and prints the program's output, which says more than a list
    // of missing images.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const auto& name : names) {
        const QImage image(QString::fromStdString((out / (name + ".png")).string()));
        // QImage is null when the file is missing or cannot be decoded.
        EXPECT_FALSE(image.isNull()) << name;
    }
    const QImage current(QString::fromStdString((out / "hunt-current.png").string()));
    ASSERT_FALSE(current.isNull());
    EXPECT_EQ(current.size(), QSize(1100, 700));
    // Alpha above 0 near the corner shows that something was painted there, whatever its colour.
    EXPECT_GT(qAlpha(current.pixel(8, 8)), 0);
}

}  // namespace
}  // namespace vardant
