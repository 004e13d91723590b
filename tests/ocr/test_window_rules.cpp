// The Windows lookup, foreground rule and window capture over the scripted
// WindowSystem, and the capturer's channel and monitor rules over a scripted
// screen grab.
#include "client/core/logger.h"
#include "client/ocr/game_window.h"
#include "client/ocr/screen_capturer.h"
#include "client/platform/fake/fake_window_system.h"
#include "tests/support/log_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

namespace vardant::test {
namespace {

using platform::FakeWindow;
using platform::FakeWindowSystem;

constexpr const char* kGame = "Entropia Universe Client (64-bit) [Space]";

// Pixels of a w x h client area; the fourth byte is never zero so that its
// loss is visible.
std::vector<std::uint8_t> pixels(int w, int h, std::uint8_t seed) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0xee : seed + i);
    return out;
}

FakeWindow window(platform::WindowHandle handle, std::string title, bool visible = true) {
    FakeWindow w;
    w.handle = handle;
    w.title = std::move(title);
    w.visible = visible;
    w.client = {0, 0, 4, 3};
    w.origin = {100 + static_cast<int>(handle), 50};
    w.content = pixels(4, 3, 10);
    w.on_screen = pixels(4, 3, 90);
    return w;
}

TEST(WindowRules, LookupWalksTheZOrder) {
    struct Case {
        const char* name;
        std::vector<FakeWindow> windows;
        std::optional<std::int64_t> found;
    };
    const std::vector<Case> cases = {
        {"the upper of two games wins", {window(7, "Notes"), window(8, kGame), window(9, kGame)}, 8},
        {"the title must start with the prefix",
         {window(3, std::string("My ") + kGame), window(4, kGame)},
         4},
        {"the prefix is case-sensitive",
         {window(3, "entropia universe client"), window(4, "ENTROPIA UNIVERSE CLIENT")},
         std::nullopt},
        {"hidden windows are skipped", {window(3, kGame, false), window(4, kGame)}, 4},
        {"empty titles are skipped", {window(3, ""), window(4, "Entropia Universe Client")}, 4},
        {"nothing matches", {window(3, "Entropia"), window(4, "Universe Client")}, std::nullopt},
    };
    log::init(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        FakeWindowSystem ws;
        ws.windows = c.windows;
        const auto found = ocr::_find_game_window_win32(ws);
        ASSERT_EQ(found.has_value(), c.found.has_value());
        EXPECT_TRUE(log.contains("[Vardant.Detector] Enumerating windows for 'Entropia Universe Client...'"));
        if (!found) {
            EXPECT_TRUE(log.contains("[Vardant.Detector] No matching window found"));
            continue;
        }
        EXPECT_EQ(*found, (ocr::GameWindow{*c.found, 100 + static_cast<int>(*c.found), 50, 4, 3}));
        EXPECT_TRUE(log.find_containing("[Vardant.Detector] Found game window: 'Entropia Universe Client")
                        .has_value());
        EXPECT_TRUE(
            log.contains("[Vardant.Detector] Client area: (" + std::to_string(100 + *c.found) + ",50) 4x3"));
    }
}

TEST(WindowRules, ForegroundRule) {
    FakeWindowSystem ws;
    ws.windows = {window(3, kGame), window(4, "Browser"), window(5, "")};
    const std::pair<platform::WindowHandle, bool> cases[] = {{3, true}, {4, false}, {5, false}, {0, false}};
    for (const auto& [foreground, expected] : cases) {
        ws.foreground = foreground;
        EXPECT_EQ(ocr::is_game_window_foreground_win32(ws), expected) << foreground;
    }
    // Without a Windows windowing system the game always counts as in front.
    EXPECT_TRUE(ocr::is_game_window_foreground());
}

const std::vector<std::string> kFullCapture = {
    "GetClientRect", "GetDC",       "CreateCompatibleDC", "CreateCompatibleBitmap",
    "SelectObject",  "PrintWindow", "GetDIBits",          "SelectObject",
    "DeleteObject",  "DeleteDC",    "ReleaseDC"};

TEST(WindowRules, WindowCaptureReleasesEverythingInOrder) {
    struct Case {
        const char* name;
        std::function<void(FakeWindowSystem&)> setup;
        bool image;
        std::uint8_t first_blue;  // content starts at 10, the screen copy at 90
        std::vector<std::string> calls;
    };
    std::vector<std::string> with_copy = kFullCapture;
    with_copy.insert(with_copy.begin() + 6, "BitBlt");
    const std::vector<Case> cases = {
        {"the window draws itself", [](FakeWindowSystem&) {}, true, 10, kFullCapture},
        {"a failed print falls back to the screen copy", [](FakeWindowSystem& ws) { ws.print_fails = true; },
         true, 90, with_copy},
        {"no device context",
         [](FakeWindowSystem& ws) { ws.no_dc = true; },
         false,
         0,
         {"GetClientRect", "GetDC"}},
        {"an empty client area",
         [](FakeWindowSystem& ws) {
             ws.windows[0].client = {0, 0, 0, 3};
         },
         false,
         0,
         {"GetClientRect"}},
        {"a window closed since the lookup",
         [](FakeWindowSystem& ws) { ws.windows[0].closed = true; },
         false,
         0,
         {"GetClientRect"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindowSystem ws;
        ws.windows = {window(3, kGame)};
        c.setup(ws);
        ocr::ScreenCapturer capturer([] { return std::unique_ptr<platform::ScreenGrab>(); }, &ws);
        // With a windowing system the geometry is ignored.
        const cv::Mat image = capturer.capture_window(3, cv::Rect(0, 0, 50, 50));
        EXPECT_EQ(ws.calls, c.calls);
        EXPECT_EQ(ws.created, ws.released);
        ASSERT_EQ(!image.empty(), c.image);
        if (!c.image) continue;
        EXPECT_EQ(image.type(), CV_8UC3);
        EXPECT_EQ(image.size(), cv::Size(4, 3));
        EXPECT_EQ(image.at<cv::Vec3b>(0, 0), cv::Vec3b(c.first_blue, c.first_blue + 1, c.first_blue + 2));
        // Pixel (1, 0) starts at byte 4 of the buffer: the fourth byte is gone.
        EXPECT_EQ(image.at<cv::Vec3b>(0, 1), cv::Vec3b(c.first_blue + 4, c.first_blue + 5, c.first_blue + 6));
        ASSERT_TRUE(ws.last_header);
        EXPECT_EQ(ws.last_header->size, 40u);
        EXPECT_EQ(ws.last_header->width, 4);
        EXPECT_EQ(ws.last_header->height, -3);
        EXPECT_EQ(ws.last_header->planes, 1);
        EXPECT_EQ(ws.last_header->bit_count, 32);
        EXPECT_EQ(ws.last_header->compression, 0u);
    }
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
    // Without a windowing system, a window is its screen rectangle, and
    // nothing without a geometry.
    EXPECT_TRUE(capturer.capture_window(42).empty());
    EXPECT_EQ(capturer.capture_window(42, cv::Rect(2, 1, 4, 3)).size(), cv::Size(4, 3));
    EXPECT_EQ(grab->grabbed.back().x, 2);
    EXPECT_EQ(grab->grabbed.back().height, 3);
    EXPECT_TRUE(capturer._capture_window_win32(42).empty());
}

}  // namespace
}  // namespace vardant::test
