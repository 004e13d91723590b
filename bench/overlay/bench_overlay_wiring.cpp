// The overlay wiring's costs around a real main window with placeholder pages
// (offscreen): create_overlays with the production factories, and the entity
// dispatcher opening a new detail stand-in or showing the next entity in the
// one already open.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/overlay/entity_overlay.h"
#include "client/overlay/overlay_manager.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/platform/fake/fake_global_key_filter.h"
#include "tests/support/ui/offscreen_application.h"
#include "tests/support/ui/shell_services.h"
#include "tests/support/ui/window_harness.h"

namespace vardant {
namespace {

QApplication& application() {
    QApplication& app = test::offscreen_application();
    log::init(false);
    return app;
}

// Unreachable bases: the clients exist, as in the program, and nothing is asked of them.
test::ShellServicesOptions offline_services() {
    test::ShellServicesOptions options;
    options.site_base = "http://127.0.0.1:9";
    options.api_base = "http://127.0.0.1:9/pub";
    return options;
}

struct WiringRig {
    WiringRig() : harness((application(), offline_services())) {
        harness.make_window();
        manager = std::make_unique<overlay::OverlayManager>(harness.shell->config(), nullptr,
                                                            overlay::OverlayPlatform{desktop, keys},
                                                            overlay::OverlayTiming{24 * 3600 * 1000});
        platform::GameView view;
        view.in_front = platform::InFront::game;
        view.game = 7;
        desktop->answer(view);
        manager->poll_focus();
        context = std::make_unique<ui::OverlayContext>(
            ui::OverlayContext{harness.shell->services(), harness.shell->config_path(),
                               harness.shell->app_signals(), *harness.window, *manager, harness.browser});
        factories = app::make_overlay_factories();
    }
    ~WiringRig() {
        wiring.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    app::OverlayWiring& make_wiring() {
        wiring = std::make_unique<app::OverlayWiring>(
            app::OverlayWiringArgs{*context, *manager, factories, harness.browser});
        return *wiring;
    }

    test::WindowHarness harness;
    std::shared_ptr<platform::FakeDesktopWindows> desktop = std::make_shared<platform::FakeDesktopWindows>();
    std::shared_ptr<platform::FakeGlobalKeyFilter> keys = std::make_shared<platform::FakeGlobalKeyFilter>();
    std::unique_ptr<overlay::OverlayManager> manager;
    std::unique_ptr<ui::OverlayContext> context;
    app::OverlayFactories factories;
    std::unique_ptr<app::OverlayWiring> wiring;
};

Json hit(const std::string& name) { return Json{{"Name", name}, {"Type", "Weapon"}, {"_score", 80}}; }

void BM_CreateOverlays(benchmark::State& state) {
    WiringRig rig;
    for (auto _ : state) {
        rig.make_wiring().create_overlays();
        state.PauseTiming();
        rig.wiring.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateOverlays)->Unit(benchmark::kMillisecond);

// Create, connect, stack and show a detail stand-in; it is closed (and
// released) outside the timing, so every open starts from the same state.
void BM_DispatcherOpenDetail(benchmark::State& state) {
    WiringRig rig;
    auto& wiring = rig.make_wiring();
    wiring.create_overlays();
    for (auto _ : state) {
        wiring.on_overlay_result_selected(hit("Long Blade"));
        state.PauseTiming();
        if (auto* opened = wiring.current_detail_overlay()) opened->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DispatcherOpenDetail)->Unit(benchmark::kMicrosecond);

// The visible unpinned detail overlay shows the next entity in place.
void BM_DispatcherReuse(benchmark::State& state) {
    WiringRig rig;
    auto& wiring = rig.make_wiring();
    wiring.create_overlays();
    wiring.on_overlay_result_selected(hit("Long Blade"));
    bool flip = false;
    for (auto _ : state) {
        wiring.on_overlay_result_selected(hit((flip = !flip) ? "Longtooth" : "Long Blade"));
    }
    if (!wiring.current_detail_overlay() || !wiring.current_detail_overlay()->isVisible())
        state.SkipWithError("the detail overlay was not reused");
}
BENCHMARK(BM_DispatcherReuse)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vardant
