#pragma once
// The program's overlay wiring (the production factories) around a real main
// window signed in to a fake web service, with an overlay manager over a
// scripted desktop that the test polls; the game starts in front. Torn down
// in the order the program keeps: wiring, manager (its scan overlays listen
// on the window's bus), then the window.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "client/app/overlay_factories.h"
#include "client/app/overlay_wiring.h"
#include "client/overlay/overlay_manager.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/ui/ui_wiring.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/overlay_test_rig.h"
#include "tests/support/ui/window_harness.h"

namespace vardant::test {

struct ProgramWiringRig {
    // `pages`: the window's page table; the shell's journaling fake pages when empty.
    ProgramWiringRig(fake::FakeService& fake, const std::string& token, const std::filesystem::path& folder,
                     std::optional<ui::UiWiring> pages = std::nullopt) {
        ShellServicesOptions options;
        options.folder = folder;
        options.site_base = fake.site_base();
        options.api_base = fake.public_base();
        options.signed_in_token = token;
        harness = std::make_unique<WindowHarness>(options);
        harness->make_window(std::move(pages));
        manager = std::make_unique<overlay::OverlayManager>(harness->shell->config(), nullptr,
                                                            overlay::OverlayPlatform{desktop, nullptr},
                                                            overlay::OverlayTiming{24 * 3600 * 1000});
        context = std::make_unique<ui::OverlayContext>(
            ui::OverlayContext{harness->shell->services(), harness->shell->config_path(),
                               harness->shell->app_signals(), *harness->window, *manager, harness->browser});
        wiring = std::make_unique<app::OverlayWiring>(
            app::OverlayWiringArgs{*context, *manager, app::make_overlay_factories(), harness->browser});
    }
    ~ProgramWiringRig() {
        wiring.reset();
        manager.reset();
        harness.reset();
    }
    ProgramWiringRig(const ProgramWiringRig&) = delete;
    ProgramWiringRig& operator=(const ProgramWiringRig&) = delete;

    // The game in front, as the manager's next poll sees it.
    void game_in_front() {
        desktop->answer(game_view(platform::InFront::game));
        manager->poll_focus();
    }

    std::unique_ptr<WindowHarness> harness;
    std::shared_ptr<platform::FakeDesktopWindows> desktop = std::make_shared<platform::FakeDesktopWindows>();
    std::unique_ptr<overlay::OverlayManager> manager;
    std::unique_ptr<ui::OverlayContext> context;
    std::unique_ptr<app::OverlayWiring> wiring;
};

}  // namespace vardant::test
