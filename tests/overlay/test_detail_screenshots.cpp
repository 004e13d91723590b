// The item detail card's shots of the screenshot tool: one file per view on
// the card's fixtures, and the Map tab shows its planet (the picture's colour,
// blended at the overlays' opacity over the stand-in backdrop, inside the
// card). The rest is for a person to look at.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tools/screenshots/overlay_shot.h"

namespace vardant {
namespace {

// The share of the card's own colour in a blended pixel; the backdrop gives the remaining 0.15.
constexpr double kOpacity = 0.85;

// Counts the pixels that look like the given colour laid over the backdrop, with a tolerance of 6
// in each channel. For example, a channel of 42 over 0 should read 35.7, so 30 to 41 match. The
// backdrop is read at the same position as the image and must cover the same area.
int pixels_near_blended(const QImage& image, const QImage& backdrop, const QRect& area, const QColor& color) {
    int count = 0;
    // The area is cut to the image, so that no pixel outside it is asked for.
    const QRect clipped = area.intersected(image.rect());
    // The bottom and right of a QRect are its last pixels, not one past them, hence the comparison
    // with equality.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor seen = image.pixelColor(x, y);
            const QColor under = backdrop.pixelColor(x, y);
            const int channels[3][3] = {{seen.red(), color.red(), under.red()},
                                        {seen.green(), color.green(), under.green()},
                                        {seen.blue(), color.blue(), under.blue()}};
            bool near = true;
            for (const auto& c : channels)
                near = near && std::abs(c[0] - (kOpacity * c[1] + (1 - kOpacity) * c[2])) <= 6;
            count += near ? 1 : 0;
        }
    }
    return count;
}

TEST(ItemOverlayScreenshots, WritesEveryViewAndTheMapShowsItsPlanet) {
    const std::vector<std::string> names{
        "itemoverlay-weapon",        "itemoverlay-armor",         "itemoverlay-blueprint",
        "itemoverlay-mob",           "itemoverlay-mob-damage",    "itemoverlay-mob-maturities",
        "itemoverlay-mob-loots",     "itemoverlay-mob-locations", "itemoverlay-location",
        "itemoverlay-location-map",  "itemoverlay-mission",       "itemoverlay-mission-rewards",
        "itemoverlay-vendor-offers", "itemoverlay-skill",         "itemoverlay-strongbox",
        "itemoverlay-acquisition",   "itemoverlay-minified",      "itemoverlay-expanded"};
    // The folder is deleted with all it holds before the run, so a picture left from an earlier
    // run cannot stand in for one that was not written.
    const std::filesystem::path out = std::filesystem::path(test::env_path("VARDANT_SHOTS_DIR"));
    std::filesystem::remove_all(out);
    std::string only;
    // The names are joined with commas so that one run of the tool makes every view; the time
    // limit below covers the whole set.
    for (const auto& name : names) only += (only.empty() ? "" : ",") + name;
    const test::ProcessResult result = test::run_process(
        {test::env_path("VARDANT_SCREENSHOTS"),
         {out.string(), "--only", only, "--fixtures", test::fixture_path("itemoverlay/service").string()},
         {},
         {}},
        std::chrono::seconds(240));
    // Stops here with the tool's output, since the checks below would otherwise only report
    // missing pictures.
    ASSERT_EQ(result.exit_status, 0) << result.out << result.err;
    std::cout << "item detail card shots in " << out.string() << "\n";
    for (const auto& name : names) {
        const std::filesystem::path file = out / (name + ".png");
        // The tool must report each file and the file must load as a picture, so neither an empty
        // file nor a missing report passes.
        EXPECT_NE(result.out.find("wrote " + file.string() + "\n"), std::string::npos) << name;
        EXPECT_FALSE(QImage(QString::fromStdString(file.string())).isNull()) << name;
    }
    // Both pictures are brought to the same format without alpha, so their pixels can be compared
    // channel by channel.
    const QImage backdrop = tools::compose_overlay_shot({}).convertToFormat(QImage::Format_RGB32);
    const QImage map = QImage(QString::fromStdString((out / "itemoverlay-location-map.png").string()))
                           .convertToFormat(QImage::Format_RGB32);
    // The card stands at (200, 60), 340 x 304.
    EXPECT_GE(pixels_near_blended(map, backdrop, QRect(200, 60, 340, 304), QColor("#2a4d69")), 1000);
}

}  // namespace
}  // namespace vardant
