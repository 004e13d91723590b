// The exchange's shots: one picture per name for a person to look at, with
// the quick trade's green or red button in its picture.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <iostream>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"

namespace vardant {
namespace {

// Runs the screenshot program once for a fixed list of picture names, then checks its work from
// outside: the output must name each file and Qt must be able to read it back. After that a few
// pictures are scanned pixel by pixel for exact colours, so a shade that is slightly off counts as
// missing. An unreadable picture has no pixels and so holds no colour.
bool holds_colour(const std::filesystem::path& file, QColor wanted) {
    const QImage image = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == wanted) return true;
    return false;
}

TEST(ExchangeScreenshots, WritesEveryPicture) {
    const char* names[] = {
        "exchange-dialog-sell-rifle",  "exchange-dialog-sell-lysterium", "exchange-dialog-buy-blueprint",
        "exchange-dialog-edit-7002",   "exchange-dialog-error",          "exchange-dialog-quick-buy",
        "exchange-dialog-quick-sell",  "exchange-overlay-browse",        "exchange-overlay-order-book",
        "exchange-overlay-collapsed",  "exchange-page-browse",           "exchange-page-order-book",
        "exchange-overlay-favourites", "exchange-overlay-orders",        "exchange-overlay-inventory",
        "exchange-overlay-trades",     "exchange-overlay-signed-out",    "exchange-overlay-large",
        "exchange-page-favourites",    "exchange-page-orders",           "exchange-page-inventory",
        "exchange-page-trades"};
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR"));
    // Emptied first, so that a picture left by an earlier run cannot pass for one written now.
    std::filesystem::remove_all(out);
    std::string only;
    // Joins the names with commas and none in front: "a", then "a,b".
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    // One run draws all 22 pictures within the 180 seconds, with the clock held at a fixed time.
    const test::ProcessResult result =
        test::run_process({test::env_path("VARDANT_SCREENSHOTS"),
                           {out.string(), "--fixtures", test::fixture_path("exchange/service").string(),
                            "--clock", "2024-01-01T00:00:00Z", "--only", only},
                           {},
                           {}},
                          std::chrono::seconds(180));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "exchange shots in " << out.string() << "\n";
    for (const char* name : names) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        // The line break belongs to the text searched for, so a longer path with the same
        // beginning does not match.
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }
    EXPECT_TRUE(holds_colour(out / "exchange-dialog-quick-buy.png", QColor("#4ade80")));
    EXPECT_TRUE(holds_colour(out / "exchange-dialog-quick-sell.png", QColor("#f87171")));
    // Each colour must turn up somewhere in the picture; where it is drawn is not checked.
    for (const char* colour : {"#ef4444", "#4ade80", "#60b0ff"})
        EXPECT_TRUE(holds_colour(out / "exchange-page-browse.png", QColor(colour))) << colour;
    for (const char* colour : {"#16a34a", "#60b0ff"})
        EXPECT_TRUE(holds_colour(out / "exchange-page-order-book.png", QColor(colour))) << colour;
}

}  // namespace
}  // namespace vardant
