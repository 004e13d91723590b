// The inventory shots of the screenshot tool on the inventory fixtures.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vardant {
namespace {

// Runs the screenshot executable named by VARDANT_SCREENSHOTS as a separate process, limited to
// five shots by --only. The names checked below must match that list, and the temporary directory
// holds the images until the test ends.
TEST(InventoryScreenshots, WritesTheFiveShots) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"),
                           {out.string(), "--fixtures", test::inventory_service_fixtures().string(), "--only",
                            "main-5-inventory,inventory-tree,dialog-inventory-item,dialog-edit-markup,dialog-"
                            "inventory-history"},
                           {},
                           {}},
                          std::chrono::seconds(120));
    // Stops here on failure, since the images read below depend on a successful run, and prints
    // what the tool wrote.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const char* name : {"main-5-inventory", "inventory-tree", "dialog-inventory-item",
                             "dialog-edit-markup", "dialog-inventory-history"}) {
        const QImage image(QString::fromStdString((out / (std::string(name) + ".png")).string()));
        EXPECT_FALSE(image.isNull()) << name;
    }
    const QImage page((out / "main-5-inventory.png").c_str());
    EXPECT_EQ(page.size(), QSize(1100, 700));
    int alternate = 0;
    // The scan takes its bounds from the image itself, so a wrong size or an unreadable file
    // lowers the count instead of reading outside the picture.
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x)
            alternate += page.pixel(x, y) == qRgb(0x3a, 0x3a, 0x3a) ? 1 : 0;
    }
    EXPECT_GT(alternate, 40000);  // three alternate rows of the list
}

}  // namespace
}  // namespace vardant
