// The overlay layer on the X server of $DISPLAY (run it under Xvfb, e.g.
// `xvfb-run -s "-screen 0 1920x1080x24" build/bench/overlay/bench_overlay_x11`);
// without DISPLAY each benchmark is skipped with a message.
// - The X11 stand-in's game_view with 50 top-level windows, the game at the
//   bottom, another program's small window focused on top, none covering the
//   game, so every poll walks the whole stacking order. X requests per call
//   are a counter.
// - Show all / hide all of 10 overlays as real X windows (Qt's xcb platform).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/overlay/overlay_set.h"
#include "client/core/constants.h"
#include "client/platform/desktop_windows.h"
#include "client/platform/linux/x11_desktop_windows.h"
#include "tests/support/fake_window.h"
#include "tests/support/process_runner.h"

namespace vardant {
namespace {

constexpr int kWindows = 50;

// The X display, or null after skipping the benchmark with a message.
const char* display_or_skip(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return display;
    state.SkipWithError("no DISPLAY: run under Xvfb (xvfb-run -s \"-screen 0 1920x1080x24\" ...)");
    return nullptr;
}

void BM_X11GameViewOf50Windows(benchmark::State& state) {
    const char* display = display_or_skip(state);
    if (!display) return;
    if (!std::getenv("VARDANT_FAKE_WINDOW")) ::setenv("VARDANT_FAKE_WINDOW", VARDANT_FAKE_WINDOW_PATH, 1);

    std::vector<test::FakeWindow> windows;
    test::FakeWindowOptions game;
    game.width = 1920;
    game.height = 1080;
    game.color = "285a28";
    windows.push_back(test::start_fake_window(display, game));
    for (int i = 1; i < kWindows; ++i) {
        test::FakeWindowOptions other;
        other.x = 20 + (i % 10) * 150;
        other.y = 20 + (i / 10) * 150;
        other.width = 100;  // too small to cover the game
        other.height = 100;
        other.color = "3050a0";
        other.title = "Other App " + std::to_string(i);
        windows.push_back(test::start_fake_window(display, other));
    }
    test::run_process(
        {test::program_on_path("xdotool"), {"windowfocus", "--sync", windows.back().id_text}, {}, {}},
        std::chrono::seconds(20));

    const auto desktop = platform::make_x11_desktop_windows(std::string(GAME_TITLE_PREFIX));
    platform::GameViewQuery query;
    query.cached_game = desktop->game_view(query).game;
    const platform::GameView first = desktop->game_view(query);
    if (first.in_front != platform::InFront::other || first.game != windows.front().id || first.covered) {
        state.SkipWithError("the desktop is not as set up (another window manager or program?)");
        return;
    }
    const unsigned long requests_before = platform::x11_desktop_requests_sent();
    for (auto _ : state) benchmark::DoNotOptimize(desktop->game_view(query));
    state.counters["x_requests_per_call"] =
        benchmark::Counter(static_cast<double>(platform::x11_desktop_requests_sent() - requests_before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_X11GameViewOf50Windows)->Unit(benchmark::kMicrosecond);

void BM_ShowAllHideAllOf10OnX(benchmark::State& state) {
    if (!display_or_skip(state)) return;
    static int argc = 1;
    static char name[] = "bench_overlay_x11";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "xcb");
    static QApplication app(argc, argv);
    bench::OverlaySet set;
    for (auto _ : state) set.flip();
}
BENCHMARK(BM_ShowAllHideAllOf10OnX)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant
