// A figure, no target: building the main window with placeholder pages, which
// the windowed start-up does once before the window shows.
#include "client/core/logger.h"
#include "client/ui/shell/main_window.h"
#include "tests/support/ui/window_harness.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "ui_bench_main_window";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void BM_BuildMainWindowWithPlaceholders(benchmark::State& state) {
    application();
    vardant::test::WindowHarness harness;
    for (auto _ : state) {
        harness.make_window(vardant::ui::UiWiring{});
        benchmark::DoNotOptimize(harness.window.get());
        harness.window.reset();
    }
}
BENCHMARK(BM_BuildMainWindowWithPlaceholders)->Unit(benchmark::kMillisecond);

}  // namespace
