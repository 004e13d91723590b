// The X11 screen grab on a private Xvfb: exact pixels through XShm and
// XGetImage, errors instead of process exits for a rectangle past the screen,
// no display, and a lost server.
#include "client/ocr/png_file.h"
#include "client/ocr/screen_capturer.h"
#include "client/platform/screen_grab.h"
#include "tests/ocr/x11_test_window.h"
#include "tests/support/temp_dir.h"
#include "tests/support/xvfb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace vardant::test {
namespace {

using ::testing::HasSubstr;

class X11Capture : public ::testing::Test {
protected:
    // The X server resets when its last client leaves, and refuses
    // connections meanwhile; one connection kept open for the whole suite
    // keeps the tests from running into a reset.
    static void SetUpTestSuite() {
        // The order matters: the server must run and DISPLAY must name it before the first grab,
        // because a capturer connects when it grabs and not when it is built. The 1x1 grab exists
        // only to open that connection.
        xvfb_ = new Xvfb();
        setenv("DISPLAY", xvfb_->display().c_str(), 1);
        keeper_ = new ocr::ScreenCapturer();
        keeper_->capture_region(0, 0, 1, 1);
    }
    static void TearDownTestSuite() {
        // The capturer goes first, so its connection closes while the server is still up.
        delete keeper_;
        keeper_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
    }
    // Set again for each test, since some tests unset DISPLAY or point it at another server.
    void SetUp() override { setenv("DISPLAY", xvfb_->display().c_str(), 1); }
    // The switch outlives the capturer, so it is reset even when a test stops early.
    void TearDown() override { platform::x11_force_get_image(false); }

    static Xvfb* xvfb_;
    static ocr::ScreenCapturer* keeper_;
};
Xvfb* X11Capture::xvfb_ = nullptr;
ocr::ScreenCapturer* X11Capture::keeper_ = nullptr;

// Gives 0 for identical images and -1 when size or type differ, where absdiff would throw.
// reshape(1) is needed because countNonZero takes one channel; the result therefore counts
// differing channel values, and one pixel can add up to 3.
int differing_pixels(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return -1;
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    return cv::countNonZero(diff.reshape(1));
}

TEST_F(X11Capture, GrabsExactPixelsWithAndWithoutSharedMemory) {
    TempDir dir;
    const cv::Mat shown = noise_image(200, 120, 7);
    ocr::write_png(dir / "shown.png", shown);
    std::string id;
    // The window must stay in scope while grabbing. Its corner at (30,40) is the origin of the
    // first region, so screen point (31,41) below is image point (1,1).
    auto window = show_fake_window(xvfb_->display(), (dir / "shown.png").string(), 30, 40, id);
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "XGetImage" : "XShmGetImage");
        platform::x11_force_get_image(plain);
        ocr::ScreenCapturer capturer;
        const cv::Mat grabbed = capturer.capture_region(30, 40, 200, 120);
        EXPECT_EQ(grabbed.type(), CV_8UC3);
        EXPECT_EQ(differing_pixels(grabbed, shown), 0);
        // A second grab of another size on the same connection.
        EXPECT_EQ(differing_pixels(capturer.capture_region(31, 41, 10, 10), shown(cv::Rect(1, 1, 10, 10))),
                  0);
    }
}

TEST_F(X11Capture, RectanglePastTheScreenIsAnErrorAndTheThreadGoesOn) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "XGetImage" : "XShmGetImage");
        platform::x11_force_get_image(plain);
        ocr::ScreenCapturer capturer;
        const cv::Mat screen = capturer.capture_full_screen();
        ASSERT_FALSE(screen.empty());
        try {
            // On a 1280x1024 screen this starts at (1230,974) and would end at (1330,1074), 50
            // pixels too far both ways.
            capturer.capture_region(screen.cols - 50, screen.rows - 50, 100, 100);
            ADD_FAILURE() << "a grab past the screen edge should fail";
        } catch (const platform::CaptureError& e) {
            EXPECT_THAT(e.what(), HasSubstr("BadMatch (8)"));
            // The request's name proves that the forced path was the one used; "XGetImage" is not
            // a substring of "XShmGetImage".
            EXPECT_THAT(e.what(), HasSubstr(plain ? "XGetImage" : "XShmGetImage"));
        }
        // The same capturer must still work after the X error.
        EXPECT_EQ(capturer.capture_region(0, 0, 16, 16).size(), cv::Size(16, 16));
    }
}

TEST_F(X11Capture, MonitorsZeroAndOneAreTheScreen) {
    ocr::ScreenCapturer capturer;
    EXPECT_EQ(capturer.capture_full_screen(0).size(), cv::Size(1280, 1024));
    EXPECT_EQ(capturer.capture_full_screen(1).size(), cv::Size(1280, 1024));
    EXPECT_THROW(capturer.capture_full_screen(2), platform::CaptureError);
    // An empty rectangle is refused, not answered with an empty image.
    EXPECT_THROW(capturer.capture_region(0, 0, 0, 10), platform::CaptureError);
}

TEST_F(X11Capture, NoDisplayFailsTheGrabNotTheConstruction) {
    unsetenv("DISPLAY");
    // Stands outside the EXPECT_THROW, so a throwing constructor would fail the test.
    ocr::ScreenCapturer capturer;
    EXPECT_THROW(capturer.capture_region(0, 0, 10, 10), platform::CaptureError);
}

TEST_F(X11Capture, LostServerIsAnErrorAndTheNextGrabReconnects) {
    // A server of its own, because stopping the shared one would break the other tests.
    auto server = std::make_unique<Xvfb>();
    setenv("DISPLAY", server->display().c_str(), 1);
    ocr::ScreenCapturer capturer;
    EXPECT_FALSE(capturer.capture_region(0, 0, 8, 8).empty());
    server.reset();
    EXPECT_THROW(capturer.capture_region(0, 0, 8, 8), platform::CaptureError);
    Xvfb replacement;
    // The replacement may have another display number, so the same capturer has to read DISPLAY
    // afresh when it reconnects.
    setenv("DISPLAY", replacement.display().c_str(), 1);
    EXPECT_FALSE(capturer.capture_region(0, 0, 8, 8).empty());
}

}  // namespace
}  // namespace vardant::test
