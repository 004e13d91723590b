// The table widget's two shots of the screenshot tool: written, readable, and
// showing the striped body and the sort indicator where a person expects them.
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

TEST(TableScreenshots, WritesTheTableAndTheColumnChooser) {
    test::TempDir temp;
    const std::filesystem::path out = temp.path() / "shots";
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"),
                           {out.string(), "--only", "fancy-table,dialog-columns"},
                           {},
                           {}},
                          std::chrono::seconds(120));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    for (const char* name : {"fancy-table", "dialog-columns"}) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }

    const QImage table(QString::fromStdString((out / "fancy-table.png").string()));
    ASSERT_EQ(table.size(), QSize(1300, 800));
    // The first body row starts below toolbar, header, filter strip and lines;
    // find it as the first row of the body colour at a spot right of the names.
    const int x = 500;
    int body = -1;
    for (int y = 60; y < 200 && body < 0; ++y) {
        if (test::hex_at(table, x, y) == "#222222" && test::hex_at(table, x, y - 1) == "#555555") body = y;
    }
    ASSERT_GT(body, 0) << "no line above the body";
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(test::hex_at(table, x, body + row * 28 + 14), row % 2 == 0 ? "#222222" : "#3a3a3a") << row;
    }
    // The n header (first column) holds the accent indicator.
    EXPECT_GT(test::count_color(table, QRect(0, body - 60, 120, 40), QColor("#60b0ff")), 0);
}

}  // namespace
}  // namespace vardant
