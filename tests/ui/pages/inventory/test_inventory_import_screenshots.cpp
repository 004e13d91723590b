// The import's shots of the screenshot tool on the inventory fixtures.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/pages/inventory/worked_example.h"

#include <QImage>

#include <gtest/gtest.h>

namespace vardant {
namespace {

// Runs the program named by VARDANT_SCREENSHOTS as a separate process on the inventory fixtures,
// asks it for six dialogs by name, then loads each PNG from a temporary folder to check that it
// decodes and is wide enough.
TEST(InventoryImportScreenshots, WritesTheSixShots) {
    const std::vector<std::string> names = {"dialog-import-input",   "dialog-import-help",
                                            "dialog-import-preview", "dialog-import-preview-offline",
                                            "dialog-import-result",  "dialog-inventory-conflict"};
    std::string only;
    // The comma is added only once something is there, so two names give "a,b" with no comma in
    // front.
    for (const auto& name : names) only += (only.empty() ? "" : ",") + name;
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--fixtures", test::inventory_service_fixtures().string(), "--only", only},
         {},
         {}},
        std::chrono::seconds(120));
    // A failed run stops the test here with the tool's own output.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const auto& name : names) {
        const QImage image(QString::fromStdString((out / (name + ".png")).string()));
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_GE(image.width(), name == "dialog-inventory-conflict" ? 420 : 600) << name;
    }
}

}  // namespace
}  // namespace vardant
