// The Skills page's shots from the screenshot tool, on the skills fixtures.
#include <gtest/gtest.h>

#include <QImage>

#include <iostream>

#include "tests/skills/shot_run.h"
#include "tests/support/ui/image_colors.h"

namespace vardant::test {
namespace {

// One run of the tool writes all the shots, and the checks below only read the resulting images. A
// shot's name must be in this list before the colour checks can load it.
TEST(SkillsScreenshots, WritesThePageShotsWithTheirColours) {
    const char* names[] = {"loading",          "skills_grid",      "skills_grid_filtered",
                           "skills_list",      "skill_card",       "skill_card_editing",
                           "professions_grid", "professions_list", "progression",
                           "analytics",        "optimizer",        "scanning",
                           "import_question",  "import_failed",    "export_done"};
    const ProcessResult result = run_skill_shots({std::begin(names), std::end(names)});
    // A failed run stops the test here, with both output streams in the message, so no image is
    // judged after it.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "skills shots in " << env_path("VARDANT_SHOTS_DIR").string() << "\n";
    auto shot = skill_shot;
    for (const char* name : names) EXPECT_FALSE(shot(name).isNull()) << name;

    const QImage grid = shot("skills_grid");
    // The pixel counts are lower bounds, not exact values, so a small change of layout or text
    // still passes while a missing colour fails.
    EXPECT_GT(count_color(grid, grid.rect(), QColor("#333333")), 1000);  // card faces
    EXPECT_GT(count_color(grid, grid.rect(), QColor("#16a34a")), 20);    // Aim's HP badge
    const QImage scanning = shot("scanning");
    EXPECT_GT(count_color(scanning, scanning.rect(), QColor("#f59e0b"), 24), 20);  // the warning row
}

}  // namespace
}  // namespace vardant::test
