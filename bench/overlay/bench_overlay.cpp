// The overlay layer's costs; figures go into notes, never into tests. Targets:
// an unmapped key < 100 ns without allocation (the filter sees every key of
// the desktop); the Windows game view on 300 windows < 1 ms (GUI thread, twice
// a second); show all / hide all of 10 overlays <= 16 ms (one frame); one drag
// step <= 1 ms; the notification list with 50 rows <= 20 ms.
#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/api/allocation_counter.h"
#include "bench/overlay/overlay_set.h"
#include "client/api/api_events.h"
#include "client/core/config.h"
#include "client/overlay/hotkey_filter.h"
#include "client/overlay/notifications_overlay.h"
#include "client/overlay/overlay_geometry.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/overlay_widget.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/platform/fake/fake_window_system.h"
#include "client/platform/windows/desktop_windows_win32.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/live_notifications.h"
#include "tests/support/ui/offscreen_application.h"

namespace vardant {
namespace {

// Widget benchmarks call this before building any overlay, because Qt needs a QApplication before
// the first QWidget is constructed.
QApplication& application() { return test::offscreen_application(); }

// Times one decision per iteration on a desktop with no foreground or game window set. The event
// is built once outside the loop, so its construction is not part of the figure.
void BM_KeyFilterUnmappedKey(benchmark::State& state) {
    platform::FakeDesktopWindows desktop;
    overlay::HotkeyFilter filter(desktop, [](overlay::Hotkey) {});
    const platform::KeyEvent key{"x", 53, true, true};
    // Read after the filter and the key exist, so their own allocations stay out of the
    // difference.
    const uint64_t before = bench::allocation_stats().count;
    for (auto _ : state) benchmark::DoNotOptimize(filter.decide(key));
    // A total over all iterations of the run, not a rate: zero means that no iteration allocated.
    state.counters["allocations"] = static_cast<double>(bench::allocation_stats().count - before);
}
BENCHMARK(BM_KeyFilterUnmappedKey);

void BM_KeyFilterMappedKey(benchmark::State& state) {
    platform::FakeDesktopWindows desktop;
    desktop.set_foreground(11);
    // The foreground window 11 is also the game-titled one, while the overlays 22 and 33 are
    // different handles.
    desktop.set_game_titled({11});
    overlay::HotkeyFilter filter(desktop, [](overlay::Hotkey) {});
    filter.set_overlays({22, 33});
    for (auto _ : state) {
        // One iteration makes two decisions on events that differ only in their third field, so
        // the reported time is for the pair, including building both events.
        benchmark::DoNotOptimize(filter.decide({"f", 41, true, true}));
        benchmark::DoNotOptimize(filter.decide({"f", 41, false, true}));
    }
}
BENCHMARK(BM_KeyFilterMappedKey);

void BM_Win32GameViewOn300Windows(benchmark::State& state) {
    platform::FakeWindowSystem fake;
    for (int i = 0; i < 300; ++i) {
        platform::FakeWindow w;
        // Handles run from 1000 to 1299, so none collides with the game's 7, and the foreground
        // 1000 set below is the first window of the list.
        w.handle = static_cast<platform::WindowHandle>(1000 + i);
        w.title = "Window " + std::to_string(i);
        w.class_name = "Other";
        w.window_rect = {0, 0, 100, 100};  // too small to cover: the walk reaches the game
        w.process_id = 50;
        fake.windows.push_back(w);
    }
    fake.windows.front().window_rect = {0, 0, 100, 100};
    platform::FakeWindow game;
    game.handle = 7;
    game.title = "Entropia Universe Client";
    game.window_rect = {0, 0, 1920, 1080};
    // Appended last, behind the 300 others.
    fake.windows.push_back(game);
    fake.foreground = 1000;
    platform::DesktopWindowsWin32 desktop(fake, "Entropia Universe Client");
    std::size_t calls = 0;
    for (auto _ : state) {
        // The fake records its calls; emptying the record each round stops it growing with the
        // iteration count and leaves the calls of a single game_view in it.
        fake.calls.clear();
        benchmark::DoNotOptimize(desktop.game_view({{}, 7}));
        calls = fake.calls.size();
    }
    // Calls made by the last iteration alone, not a sum over the run.
    state.counters["seam_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_Win32GameViewOn300Windows)->Unit(benchmark::kMicrosecond);

void BM_ShowAllHideAllOf10(benchmark::State& state) {
    application();
    bench::OverlaySet set;
    // One iteration is a full show and hide with event processing, so the time covers both
    // directions.
    for (auto _ : state) set.flip();
}
BENCHMARK(BM_ShowAllHideAllOf10)->Unit(benchmark::kMillisecond);

void BM_ManagerPoll(benchmark::State& state) {
    application();
    bench::OverlaySet set;
    // Brings the game to the front before timing; the loop then repeats the same answer and
    // measures a poll in which nothing changes.
    set.poll(platform::InFront::game, 7);
    for (auto _ : state) set.poll(platform::InFront::game, 7);
}
BENCHMARK(BM_ManagerPoll)->Unit(benchmark::kMicrosecond);

void BM_DragStepWith8Targets(benchmark::State& state) {
    application();
    bench::OverlaySet set;
    set.poll(platform::InFront::game, 7);
    overlay::OverlayWidget& dragged = *set.widgets.front();
    // The global position is the widget's own position plus the local (5, 5), so both describe the
    // same point.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(dragged.pos() + QPoint(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent calls the handler directly, without the event queue, so in the loop below the
    // handler's work falls inside the timing.
    QCoreApplication::sendEvent(&dragged, &press);
    int step = 0;
    for (auto _ : state) {
        // The pointer sweeps x from 400 to 599 and starts again at 400, so no two successive moves
        // have the same target.
        const QPointF to(400 + (step++ % 200), 300);
        // A move event reports no button of its own; the held left button is in the buttons
        // argument.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dragged, &move);
    }
}
BENCHMARK(BM_DragStepWith8Targets)->Unit(benchmark::kMicrosecond);

void BM_SnapAndClampAlone(benchmark::State& state) {
    std::vector<QRect> targets;
    // Five columns 310 apart, then a second row: target 0 is at (50, 50), target 4 at (1290, 50)
    // and target 5 at (50, 260).
    for (int i = 0; i < 8; ++i) targets.emplace_back(50 + 310 * (i % 5), 50 + 210 * (i / 5), 300, 200);
    const std::vector<QRect> screens = {QRect(0, 0, 1920, 1040)};
    for (auto _ : state) {
        // The rectangle spans x 405 to 705 and overlaps targets; its nearest vertical target edge
        // is 35 pixels off, 705 against 670.
        const QPoint snapped = overlay::snap_position(405, 110, 300, 200, targets, 12);
        benchmark::DoNotOptimize(overlay::clamp_to_screens(snapped.x(), snapped.y(), 300, 200, screens));
    }
}
BENCHMARK(BM_SnapAndClampAlone);

void BM_NotificationsRefresh50(benchmark::State& state) {
    application();
    test::TempDir folder;
    AppConfig config;
    test::LiveNotifications live(config);
    // The 50 events carry distinct ids, 0 to 49, and are published before the loop, so publishing
    // is not timed.
    for (int i = 0; i < 50; ++i)
        live.bus.publish(api::trade_request_event, Json{{"id", i}, {"partner_name", "P"}});
    // Declared after the folder, config and live objects it is given, so it is destroyed before
    // them.
    overlay::NotificationsOverlay overlay(
        {config, folder.path() / "config.json", live.manager, nullptr, &live.clock, nullptr, nullptr});
    for (auto _ : state) {
        overlay.refresh();
        // Runs inside the timing, so work that refresh leaves in the event queue counts towards
        // the figure and does not pile up between iterations.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_NotificationsRefresh50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vardant
