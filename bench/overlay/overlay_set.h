#pragma once
// Ten registered 300x200 overlays that want to be visible, on a manager
// polled by hand against a scripted desktop: show all and hide all on demand.
// Needs the QApplication of the benchmark (offscreen or on an X server).
#include <memory>
#include <vector>

#include <QApplication>

#include "client/core/config.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/overlay_widget.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "tests/support/temp_dir.h"

namespace vardant::bench {

struct OverlaySet {
    OverlaySet() {
        config.set_overlay_enabled(false);  // polled by hand
        desktop = std::make_shared<platform::FakeDesktopWindows>();
        manager = std::make_unique<overlay::OverlayManager>(config, nullptr,
                                                            overlay::OverlayPlatform{desktop, nullptr});
        for (int i = 0; i < 10; ++i) {
            auto widget = std::make_unique<overlay::OverlayWidget>(overlay::OverlayWidgetArgs{
                config, folder.path() / "config.json", "search_overlay_position", manager.get(), nullptr});
            widget->resize(300, 200);
            widget->move(50 + 310 * (i % 5), 50 + 210 * (i / 5));
            widget->set_wants_visible(true);
            widgets.push_back(std::move(widget));
        }
    }
    void poll(platform::InFront front, platform::NativeWindow game) {
        platform::GameView view;
        view.in_front = front;
        view.game = game;
        desktop->answer(view);
        manager->poll_focus();
    }
    // Shows all, hides all, and lets Qt send what that asked of the window system.
    void flip() {
        poll(platform::InFront::game, 7);
        poll(platform::InFront::other, 0);
        QApplication::processEvents();
    }
    test::TempDir folder;
    AppConfig config;
    std::shared_ptr<platform::FakeDesktopWindows> desktop;
    std::unique_ptr<overlay::OverlayManager> manager;
    std::vector<std::unique_ptr<overlay::OverlayWidget>> widgets;
};

}  // namespace vardant::bench
