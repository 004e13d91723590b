// The profile and society cards' shots: nine pictures for a person to look
// at, and Jane's picture on the General one.
#include <gtest/gtest.h>

#include <QImage>
#include <iostream>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"

namespace vardant {
namespace {

TEST(CardScreenshots, WritesNinePictures) {
    const char* names[] = {
        "overlay-profile-general",  "overlay-profile-orders",   "overlay-profile-globals",
        "overlay-profile-settings", "overlay-profile-error",    "overlay-society-general",
        "overlay-society-members",  "overlay-society-requests", "overlay-society-settings"};
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR"));
    std::filesystem::remove_all(out);
    std::string only;
    for (const char* name : names) only += (only.empty() ? "" : ",") + std::string(name);
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--fixtures", test::fixture_path("news/service").string(), "--only", only},
         {},
         {}},
        std::chrono::seconds(180));
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "card shots in " << out.string() << "\n";
    for (const char* name : names) {
        const std::filesystem::path file = out / (std::string(name) + ".png");
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }
    // The avatar (#d2691e) shows through the card's opacity: count pixels near
    // it, whatever the blend, in the card's corner of the picture.
    const QImage general = QImage(QString::fromStdString((out / "overlay-profile-general.png").string()))
                               .convertToFormat(QImage::Format_RGB32);
    int orange = 0;
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 700; ++x) {
            const QColor c = general.pixelColor(x, y);
            if (c.red() > 150 && c.green() > 70 && c.green() < 120 && c.blue() < 60) ++orange;
        }
    }
    EXPECT_GT(orange, 1000);
}

}  // namespace
}  // namespace vardant
