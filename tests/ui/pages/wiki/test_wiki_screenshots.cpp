// The wiki's shots of the screenshot tool: written, readable, the breadcrumb
// bar where it belongs, and the material's picture in its detail view.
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

// The screenshot tool runs once for all 25 shots, and the images it wrote are then loaded and
// checked by size and colour. Starting the tool once keeps the cost down, but one failing shot can
// fail the whole run. The names serve both as the tool's selection and as the file names without
// their extension, so a name must match in both places.
TEST(WikiScreenshots, WritesTheWikiShots) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const std::vector<std::string> window_shots{"main-1-wiki", "wiki-grid-tools", "wiki-leaf-refiners",
                                                "wiki-leaf-mobs-maturities", "wiki-search-results"};
    const std::vector<std::string> detail_shots{
        "wiki-detail-material",  "wiki-detail-absorber",  "wiki-detail-clothing",
        "wiki-detail-strongbox", "wiki-detail-weapon",    "wiki-detail-weapon-tier4",
        "wiki-detail-amplifier", "wiki-detail-armorset",  "wiki-detail-vehicle",
        "wiki-detail-pet",       "wiki-detail-blueprint", "wiki-detail-medicalchip",
        "wiki-detail-excavator"};
    // The information views; the chain's shot is taken only once its missions are in.
    const std::vector<std::string> info_shots{"wiki-detail-mob",          "wiki-detail-location-outpost",
                                              "wiki-detail-vendor",       "wiki-detail-mission",
                                              "wiki-detail-missionchain", "wiki-detail-profession",
                                              "wiki-detail-skill"};
    // Becomes one comma-separated argument; the first name is added while the string is still
    // empty and so gets no comma in front.
    std::string only;
    for (const auto* list : {&window_shots, &detail_shots, &info_shots}) {
        for (const auto& name : *list) only += (only.empty() ? "" : ",") + name;
    }
    // The 180 seconds cover the whole run, not a single shot.
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--fixtures", test::fixture_path("wiki/service").string(), "--only", only},
         {},
         {}},
        std::chrono::seconds(180));
    // Fatal, because without a finished run each image check below would only repeat the same
    // failure; the tool's own output is printed instead.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;

    for (const auto& name : window_shots) {
        // QImage reports a missing or unreadable file as a null image and does not throw, hence
        // the check before any pixel is read.
        const QImage image(QString::fromStdString((out / (name + ".png")).string()));
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.size(), QSize(1100, 700)) << name;
        if (name == "main-1-wiki") continue;  // no breadcrumbs at the overview
        // Both samples lie in one column, 26 pixels apart, and must match exactly, so a change in
        // the bar's height or position can show up here.
        EXPECT_EQ(test::hex_at(image, 548, 37), "#1a1a1a") << name;
        EXPECT_EQ(test::hex_at(image, 548, 63), "#555555") << name;
    }
    for (const auto* list : {&detail_shots, &info_shots}) {
        for (const auto& name : *list) {
            const QImage image(QString::fromStdString((out / (name + ".png")).string()));
            ASSERT_FALSE(image.isNull()) << name;
            // Only the width is fixed for the detail shots; their height is left open.
            EXPECT_EQ(image.width(), 1100) << name;
        }
    }
    // The mob's Burn bars.
    const QImage mob(QString::fromStdString((out / "wiki-detail-mob.png").string()));
    EXPECT_GT(test::count_color(mob, mob.rect(), QColor("#e07028")), 100);
    const QImage material(QString::fromStdString((out / "wiki-detail-material.png").string()));
    EXPECT_GT(test::count_color(material, material.rect(), QColor("#2e8b57")), 1000);
    // The selected tier's button is filled in the accent colour.
    for (const char* name : {"wiki-detail-weapon", "wiki-detail-weapon-tier4"}) {
        const QImage weapon(QString::fromStdString((out / (std::string(name) + ".png")).string()));
        // Both shots need the accent fill, so the highlight has to follow the selection to tier 4
        // as well.
        EXPECT_GE(test::count_color(weapon, weapon.rect(), QColor("#60b0ff")), 800) << name;
    }
}

}  // namespace
}  // namespace vardant
