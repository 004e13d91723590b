// The Windows steps of the window services over the scripted WindowSystem:
// the lookup's z-order walk and title rule, the foreground rule, and the
// capture's call sequence, which releases everything it created, in order.
#include "client/core/logger.h"
#include "client/platform/fake/fake_window_system.h"
#include "client/platform/windows/win32_game_window_finder.h"
#include "client/platform/windows/win32_window_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vardant::test {
namespace {

using platform::FakeWindow;
using platform::FakeWindowSystem;

// Starts with the prefix in rule() and goes on after it, so a lookup that compared whole titles
// would miss it.
constexpr const char* kGame = "Entropia Universe Client (64-bit) [Space]";

// The first text is the title prefix to look for; the second recurs in the `[Vardant.Detector]`
// tag of the log lines expected below.
platform::GameWindowRule rule() { return {"Entropia Universe Client", "Detector"}; }

// Pixels of a w x h client area; the fourth byte is never zero so that its
// loss is visible.
std::vector<std::uint8_t> pixels(int w, int h, std::uint8_t seed) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
    // Bytes count up from the seed, with each fourth one replaced: seed 10 gives 10, 11, 12, 0xee,
    // 14 and so on. Distinct values make swapped channels or shifted rows show up in a comparison.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0xee : seed + i);
    return out;
}

// Builds a 4 x 3 window whose origin depends on its handle, so handle 8 sits at x = 108 and a
// found area shows which window was measured. Its own content starts at 10 and its on-screen
// pixels at 90, so the first byte of a capture tells which source was used.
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

TEST(Win32WindowSteps, LookupWalksTheZOrder) {
    struct Case {
        const char* name;
        // Topmost window first: handles 8 and 9 both match in the first case, and 8 is expected
        // because it is listed earlier.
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
        const auto found = platform::Win32GameWindowFinder(ws, rule()).find();
        ASSERT_EQ(found.has_value(), c.found.has_value());
        EXPECT_TRUE(log.contains("[Vardant.Detector] Enumerating windows for 'Entropia Universe Client...'"));
        // The enumeration line is expected with or without a match. Without one there is no area
        // to compare, so the case ends after its own log line.
        if (!found) {
            EXPECT_TRUE(log.contains("[Vardant.Detector] No matching window found"));
            continue;
        }
        // The area combines the client size with the window's origin on the screen: handle 4 gives
        // (104, 50) and 4 x 3.
        EXPECT_EQ(*found, (platform::WindowArea{*c.found, 100 + static_cast<int>(*c.found), 50, 4, 3}));
        EXPECT_TRUE(log.find_containing("[Vardant.Detector] Found game window: 'Entropia Universe Client")
                        .has_value());
        EXPECT_TRUE(
            log.contains("[Vardant.Detector] Client area: (" + std::to_string(100 + *c.found) + ",50) 4x3"));
    }
}

// is_in_front() follows the foreground window at the moment of the call, so one finder gives
// changing answers and needs no find() first. An empty title (5) and a handle that is not in the
// list (0) both count as not in front.
TEST(Win32WindowSteps, ForegroundRule) {
    FakeWindowSystem ws;
    ws.windows = {window(3, kGame), window(4, "Browser"), window(5, "")};
    platform::Win32GameWindowFinder finder(ws, rule());
    const std::pair<platform::WindowHandle, bool> cases[] = {{3, true}, {4, false}, {5, false}, {0, false}};
    for (const auto& [foreground, expected] : cases) {
        ws.foreground = foreground;
        EXPECT_EQ(finder.is_in_front(), expected) << foreground;
    }
}

// The calls of a capture whose print succeeds. The second SelectObject takes the bitmap out of the
// memory context before DeleteObject, since GDI does not delete a bitmap that is still selected.
// The releases then run in the reverse order of creation: bitmap, memory context, window context.
const std::vector<std::string> kFullCapture = {
    "GetClientRect", "GetDC",       "CreateCompatibleDC", "CreateCompatibleBitmap",
    "SelectObject",  "PrintWindow", "GetDIBits",          "SelectObject",
    "DeleteObject",  "DeleteDC",    "ReleaseDC"};

// What a capture handed over: width, height and the pixels, rows packed.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

TEST(Win32WindowSteps, WindowCaptureReleasesEverythingInOrder) {
    struct Case {
        const char* name;
        std::function<void(FakeWindowSystem&)> setup;
        bool image;
        std::uint8_t first_blue;  // content starts at 10, the screen copy at 90
        std::vector<std::string> calls;
    };
    std::vector<std::string> with_copy = kFullCapture;
    // Index 6 is GetDIBits, so BitBlt lands between PrintWindow and the read-out. The fallback
    // reuses the bitmap and contexts already made, and the release calls stay the same.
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
             // The height stays 3, so a single zero side is enough to stop the capture. It stops
             // before GetDC, which leaves nothing to release.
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
        // Must follow the filling of `windows`, because two of the setups change windows[0].
        c.setup(ws);
        platform::Win32WindowCapture capture(ws);
        std::optional<Picture> picture;
        // The window's own drawing needs no screen area.
        const bool captured =
            capture.capture(3, platform::ScreenRect{0, 0, 50, 50}, [&](const platform::PixelView& view) {
                // The pixels are copied out while the callback runs, so the checks below do not
                // depend on the view's memory. Rows start `stride` bytes apart but only width * 4
                // bytes of each are taken, which drops any padding and lets the result be compared
                // with the packed source.
                picture = Picture{view.width, view.height, {}};
                for (int row = 0; row < view.height; ++row) {
                    const auto* start = view.data + static_cast<std::size_t>(row) * view.stride;
                    picture->bytes.insert(picture->bytes.end(), start, start + view.width * 4);
                }
            });
        EXPECT_EQ(ws.calls, c.calls);
        // Compared for the failing cases too: a device context that was never obtained must not be
        // released either.
        EXPECT_EQ(ws.created, ws.released);
        ASSERT_EQ(captured, c.image);
        ASSERT_EQ(picture.has_value(), c.image);
        if (!c.image) continue;
        EXPECT_EQ(picture->width, 4);
        EXPECT_EQ(picture->height, 3);
        // Blue, green, red and the fourth byte, as the window's bitmap holds them.
        EXPECT_EQ(picture->bytes, c.first_blue == 10 ? ws.windows[0].content : ws.windows[0].on_screen);
        EXPECT_EQ(picture->bytes[0], c.first_blue);
        ASSERT_TRUE(ws.last_header);
        EXPECT_EQ(ws.last_header->size, 40u);
        EXPECT_EQ(ws.last_header->width, 4);
        // A negative height asks for rows from the top down. With +3 the bottom row would come
        // first and the comparison with the window's content would fail.
        EXPECT_EQ(ws.last_header->height, -3);
        EXPECT_EQ(ws.last_header->planes, 1);
        EXPECT_EQ(ws.last_header->bit_count, 32);
        EXPECT_EQ(ws.last_header->compression, 0u);
    }
}

}  // namespace
}  // namespace vardant::test
