// Figures, no target: a burst of notifications raised on a worker thread while
// the panel is open, and opening the panel over a full list.
#include "client/api/api_events.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/widgets/notification_center.h"
#include "tests/support/ui/window_harness.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

using vardant::Json;

QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_bench_notifications";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A shown window whose manager is live, with `held` notifications already raised.
struct LiveWindow {
    explicit LiveWindow(int held) {
        harness.make_window();
        harness.window->show();
        harness.shell->bus().publish(vardant::chat::catchup_complete_event);
        QApplication::processEvents();
        raise(held);
        QApplication::processEvents();
    }
    void raise(int count) {
        for (int i = 0; i < count; ++i) {
            harness.shell->bus().publish(vardant::api::trade_request_event, Json{{"id", i}});
        }
    }
    int bell() const {
        return harness.window->sidebar_->findChild<vardant::ui::BellButton*>()->unread_count();
    }

    vardant::test::WindowHarness harness;
};

void BM_BurstOf200WithThePanelOpen(benchmark::State& state) {
    application();
    for (auto _ : state) {
        state.PauseTiming();
        LiveWindow live(0);
        live.harness.window->toggle_notification_center();
        vardant::ui::NotificationCenter& panel = live.harness.window->notification_center();
        const int rebuilds_before = panel.rebuild_count();
        vardant::start_thread("burst", [&] { live.raise(200); }).join();
        state.ResumeTiming();
        // Drained once every notification counted and the panel showed them.
        while (live.bell() < 200 || panel.rebuild_count() == rebuilds_before) QApplication::processEvents();
        state.PauseTiming();
        state.counters["rebuilds"] = panel.rebuild_count() - rebuilds_before;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BurstOf200WithThePanelOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenPanelWith50Held(benchmark::State& state) {
    application();
    LiveWindow live(50);
    // Built on the bell's first click: the figure is the opening, not the build.
    live.harness.window->notification_center();
    for (auto _ : state) {
        live.harness.window->toggle_notification_center();
        QApplication::processEvents();
        state.PauseTiming();
        live.harness.window->toggle_notification_center();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPanelWith50Held)->Unit(benchmark::kMillisecond);

}  // namespace
