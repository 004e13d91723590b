// The scan overlays offscreen. Targets (no test asserts them): a full repaint
// of the highlight window on a 1920x1080 screen with 12 rows and every debug
// outline <= 8 ms (it repaints on each of a page's 12 rows); the summary
// absorbing one page (12 readings and a progress report published from a
// worker) <= 20 ms. 165 readings then 165 replacements in the summary are a
// figure only (time and live line widgets).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <thread>

#include "bench/ui/offscreen_benchmarks.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/ocr/scan_records.h"
#include "client/overlay/skills/scan_highlight_overlay.h"
#include "client/overlay/skills/scan_summary_overlay.h"
#include "tests/skills/scan_reading.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace vardant;

void BM_HighlightFullRepaint(benchmark::State& state) {
    AppConfig config;
    config.set_scan_overlay_debug(true);
    EventBus bus;
    overlay::ScanHighlightOverlay highlight(
        overlay::ScanHighlightOverlayArgs{config, bus, nullptr, nullptr, true, {}});
    highlight.setGeometry(0, 0, 1920, 1080);
    bus.publish(ocr::debug_regions_event, test::scan_page_regions());
    for (int r = 0; r < 12; ++r)
        bus.publish(ocr::debug_row_event, Json{{"type", "matched"}, {"y", 250 + 28 * r}, {"h", 28}});
    QCoreApplication::sendPostedEvents();
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        highlight.render(&target);
        benchmark::DoNotOptimize(target.bits());
    }
}
BENCHMARK(BM_HighlightFullRepaint)->Unit(benchmark::kMillisecond);

// A summary panel without a manager on its own bus.
struct SummaryWorld {
    test::TempDir folder;
    AppConfig config;
    EventBus bus;
    overlay::ScanSummaryOverlay summary{
        overlay::ScanSummaryOverlayArgs{config, folder.path() / "config.json", bus, nullptr, {}}};
};

void BM_SummaryAbsorbsAPage(benchmark::State& state) {
    SummaryWorld world;
    EventBus& bus = world.bus;
    overlay::ScanSummaryOverlay& summary = world.summary;
    int page = 0;
    for (auto _ : state) {
        const int first = 12 * page++;
        std::thread worker([&] {
            for (int i = 0; i < 12; ++i)
                bus.publish(ocr::skill_scanned_event, test::scan_reading("S" + std::to_string(first + i), i));
            ocr::ScanProgress progress;
            progress.total_skills_expected = 165;
            bus.publish(ocr::ocr_progress_event, progress);
        });
        worker.join();
        QCoreApplication::sendPostedEvents();
        if (summary.skills().size() != static_cast<std::size_t>(first + 12))
            state.SkipWithError("page not absorbed");
        if (page == 13) {
            state.PauseTiming();
            summary.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            page = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_SummaryAbsorbsAPage)->Unit(benchmark::kMillisecond);

void BM_Summary165ThenReplaced(benchmark::State& state) {
    SummaryWorld world;
    EventBus& bus = world.bus;
    overlay::ScanSummaryOverlay& summary = world.summary;
    for (auto _ : state) {
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 165; ++i)
                bus.publish(ocr::skill_scanned_event, test::scan_reading("S" + std::to_string(i), i + round));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.counters["lines"] = static_cast<double>(summary.line_widgets().size());
        state.PauseTiming();
        summary.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Summary165ThenReplaced)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen_benchmarks(argc, argv, VARDANT_SOURCE_DIR); }
