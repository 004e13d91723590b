// The screen probe grabs the whole screen of $DISPLAY, whatever platform the
// caller's environment names.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <string>

#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

namespace vardant::test {
namespace {

using namespace std::chrono_literals;

TEST(ScreenProbeGrab, WritesTheWholeScreenAsPng) {
    Xvfb xvfb(20s, "320x200x24");
    TempDir dir("vardant-probe");
    const std::string png = (dir.path() / "screen.png").string();
    // The environment names the offscreen platform on purpose: a grab that followed it would not
    // show the 320x200 screen of this X server.
    const ProcessResult grab = run_process({env_path("VARDANT_SCREEN_PROBE"),
                                            {"grab", png},
                                            {{"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "offscreen"}},
                                            {}},
                                           30s);
    ASSERT_EQ(grab.exit_status, 0) << grab.err;
    const QImage screen(QString::fromStdString(png));
    EXPECT_EQ(screen.width(), 320);
    EXPECT_EQ(screen.height(), 200);

    // Coordinates start at 0, so 319,199 is the last pixel of the picture. This run gets no
    // DISPLAY, since it only reads the file.
    const ProcessResult pixel =
        run_process({env_path("VARDANT_SCREEN_PROBE"), {"pixel", png, "319", "199"}, {}, {}});
    EXPECT_EQ(pixel.exit_status, 0);
    // Only the length is compared, 8 characters with the line break, which leaves the colour
    // itself open.
    EXPECT_EQ(pixel.out.size(), std::string("#rrggbb\n").size());
}

}  // namespace
}  // namespace vardant::test
