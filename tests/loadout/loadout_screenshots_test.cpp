// The loadout page's shots of the screenshot tool: each written at its
// widget's size, the trash icon red in the "..." menu, and the scripts'
// figures in the top box where the scripts are present. The rest is for a
// person to look at (they stay in <build>/tests/loadout/shots).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <iostream>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"

namespace vardant {
namespace {

// Counts the pixels whose red, green and blue each lie within tolerance, inclusive, of color.
// Clipping keeps pixelColor inside the image, and a null image gives 0. QRect's bottom() and
// right() are the last row and column inside it, hence the <= in both loops.
int count_near(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            if (std::abs(seen.red() - color.red()) <= tolerance &&
                std::abs(seen.green() - color.green()) <= tolerance &&
                std::abs(seen.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

TEST(LoadoutScreenshots, WritesThePageShots) {
    const char* pages[] = {"page_weapon_ranged", "page_weapon_melee", "page_armor", "page_healing",
                           "page_settings",      "page_accessories",  "page_sets",  "page_no_scripts",
                           "suggestions",        "menu_more"};
    const char* boxes[] = {"dialog_import", "dialog_share", "question_unsaved", "question_conflict",
                           "question_delete"};
    // The folder is emptied first, so a picture left by an earlier run cannot pass for a new one.
    // The variable must therefore name a folder that holds nothing else.
    const std::filesystem::path out = test::env_path("VARDANT_SHOTS_DIR");
    std::filesystem::remove_all(out);
    std::string only;
    // Builds one comma-separated argument. The first name goes without a comma; the second loop
    // can always put one in front because pages is not empty.
    for (const char* name : pages) only += (only.empty() ? "" : ",") + std::string(name);
    for (const char* name : boxes) only += "," + std::string(name);
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"),
                           {out.string(), "--fixtures", test::fixture_path("loadout/service").string(),
                            "--js-host", test::env_path("VARDANT_JS_HOST"), "--only", only},
                           {},
                           {}},
                          std::chrono::seconds(180));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "loadout shots in " << out.string() << "\n";
    // A file that is missing or cannot be decoded gives a null image, which fails the size and
    // isNull checks below.
    const auto shot = [&](const std::string& name) {
        return QImage(QString::fromStdString((out / (name + ".png")).string()))
            .convertToFormat(QImage::Format_RGB32);
    };
    for (const char* name : pages) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        // The closing newline makes the whole path match, not just the start of a longer one.
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_EQ(shot(name).size(), QSize(1100, 700)) << name;
    }
    for (const char* name : boxes) {
        // The boxes have no fixed size here, so a reported path and a loadable picture are enough.
        EXPECT_NE(result.out.find("wrote " + (out / (std::string(name) + ".png")).string() + "\n"),
                  std::string::npos)
            << name;
        EXPECT_FALSE(shot(name).isNull()) << name;
    }
    // One pixel will do: red from 247 up, green and blue from 99 to 115.
    EXPECT_GT(count_near(shot("menu_more"), QRect(0, 0, 1100, 700), QColor("#ff6b6b"), 8), 0)
        << "the trash icon";
    // The top box of the panel: the three figures in the accent colour.
    const QRect top_box(700, 56, 366, 68);
    // The page without scripts serves as the baseline, so accent pixels that both pages show in
    // this box cancel out; the figures must add more than 100.
    EXPECT_GT(count_near(shot("page_weapon_ranged"), top_box, QColor("#60b0ff"), 8),
              count_near(shot("page_no_scripts"), top_box, QColor("#60b0ff"), 8) + 100);
}

}  // namespace
}  // namespace vardant
