// The capturer's channel, window and monitor rules over a scripted window
// capture and screen grab, and the foreground rule without Windows. The
// Windows steps themselves are tested in tests/platform.
#include "client/ocr/game_window.h"
#include "client/ocr/screen_capturer.h"
#include "client/platform/fake/fake_window_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace vardant::test {
namespace {

// Pixels of a w x h client area; the fourth byte is never zero so that its
// loss is visible.
std::vector<std::uint8_t> pixels(int w, int h, std::uint8_t seed) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0xee : seed + i);
    return out;
}

TEST(WindowRules, ForegroundRule) {
    // Under X11, where nothing is drawn over the game, it always counts as in front.
    EXPECT_TRUE(ocr::is_game_window_foreground());
}

TEST(WindowRules, WindowCaptureKeepsThreeChannelsAndHandsOnTheGeometry) {
    auto windows = std::make_unique<platform::FakeWindowCapture>();
    platform::FakeWindowCapture& fake = *windows;
    fake.show(3, {4, 3, pixels(4, 3, 10)});
    ocr::ScreenCapturer capturer([] { return std::unique_ptr<platform::ScreenGrab>(); }, std::move(windows));

    const cv::Mat image = capturer.capture_window(3, cv::Rect(5, 6, 50, 40));
    ASSERT_TRUE(fake.last_area());
    EXPECT_EQ(fake.last_area()->x, 5);
    EXPECT_EQ(fake.last_area()->y, 6);
    EXPECT_EQ(fake.last_area()->width, 50);
    EXPECT_EQ(fake.last_area()->height, 40);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image.type(), CV_8UC3);
    EXPECT_EQ(image.size(), cv::Size(4, 3));
    EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(10, 11, 12));
    // Pixel (1, 0) starts at byte 4 of the buffer: the fourth byte is gone.
    EXPECT_EQ(image.at<cv::Vec3b>(0, 1), cv::Vec3b(14, 15, 16));
    EXPECT_EQ(capturer.capture_window_win32(3).size(), cv::Size(4, 3));
    EXPECT_FALSE(fake.last_area()) << "the window's own drawing is asked for without an area";

    // Nothing to capture is an empty image.
    EXPECT_TRUE(capturer.capture_window(9, cv::Rect(0, 0, 10, 10)).empty());
}

// A screen grab that answers four-channel pixels of a 6 x 4 screen.
class ScriptedGrab : public platform::ScreenGrab {
public:
    std::vector<platform::ScreenRect> monitors() override { return {{0, 0, 6, 4}, {0, 0, 6, 4}}; }
    void grab(const platform::ScreenRect& rect, const PixelSink& sink) override {
        grabbed.push_back(rect);
        std::vector<std::uint8_t> data(static_cast<std::size_t>(rect.width * rect.height * 4), 0x7f);
        for (int i = 0; i < rect.width * rect.height; ++i) data[static_cast<std::size_t>(i * 4)] = 1;
        sink({rect.width, rect.height, static_cast<std::size_t>(rect.width * 4), data.data()});
    }
    std::vector<platform::ScreenRect> grabbed;
};

TEST(WindowRules, CapturerKeepsThreeChannelsAndNamesBadMonitors) {
    ScriptedGrab* grab = nullptr;
    int made = 0;
    ocr::ScreenCapturer capturer(
        [&] {
            ++made;
            auto g = std::make_unique<ScriptedGrab>();
            grab = g.get();
            return g;
        },
        nullptr);
    const cv::Mat region = capturer.capture_region(1, 2, 3, 2);
    EXPECT_EQ(region.type(), CV_8UC3);
    EXPECT_EQ(region.size(), cv::Size(3, 2));
    EXPECT_EQ(region.at<cv::Vec3b>(1, 2), cv::Vec3b(1, 0x7f, 0x7f));
    EXPECT_EQ(capturer.capture_full_screen().size(), cv::Size(6, 4));
    EXPECT_EQ(capturer.capture_full_screen(0).size(), cv::Size(6, 4));
    EXPECT_EQ(made, 1) << "one grab instance per thread";
    try {
        capturer.capture_full_screen(2);
        ADD_FAILURE() << "monitor 2 should not exist";
    } catch (const platform::CaptureError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("No monitor 2"));
    }
    // The system's window capture under X11: a window is its screen
    // rectangle, grabbed by this thread's grab, and nothing without a geometry.
    EXPECT_TRUE(capturer.capture_window(42).empty());
    EXPECT_EQ(capturer.capture_window(42, cv::Rect(2, 1, 4, 3)).size(), cv::Size(4, 3));
    EXPECT_EQ(grab->grabbed.back().x, 2);
    EXPECT_EQ(grab->grabbed.back().height, 3);
    EXPECT_TRUE(capturer.capture_window_win32(42).empty());
}

}  // namespace
}  // namespace vardant::test
