/*
 * OverlayRig builds an OverlayManager on fakes it also keeps, so a test can script what the
 * desktop reports and watch the effect. Nothing happens by itself: poll() sets an answer and runs
 * one focus check, and game_view() builds such answers.
 */
#pragma once
// A manager over a scripted desktop and key filter, polled by the test (the
// timer's interval is too long to fire), and test overlays registered with it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/core/config.h"
#include "client/overlay/overlay_manager.h"
#include "client/overlay/overlay_widget.h"
#include "client/platform/fake/fake_desktop_windows.h"
#include "client/platform/fake/fake_global_key_filter.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

// The manager is the last member and is destroyed first. Overlays from make_overlay() hold a raw
// pointer to it, so they have to go before the rig.
struct OverlayRig {
    explicit OverlayRig(bool overlay_enabled = true, bool with_keys = true) {
        config.set_overlay_enabled(overlay_enabled);
        overlay::OverlayPlatform platform{desktop, with_keys ? keys : nullptr};
        // 24 * 3600 * 1000 is 86,400,000 ms, one day, which still fits a 32-bit int.
        manager = std::make_unique<overlay::OverlayManager>(config, nullptr, platform,
                                                            overlay::OverlayTiming{24 * 3600 * 1000});
    }

    std::unique_ptr<overlay::OverlayWidget> make_overlay(
        const std::string& position_key = "search_overlay_position", ConfigFileOps* ops = nullptr) {
        auto widget = std::make_unique<overlay::OverlayWidget>(overlay::OverlayWidgetArgs{
            config, folder.path() / "config.json", position_key, manager.get(), ops});
        widget->resize(300, 200);
        return widget;
    }

    platform::GameView poll(platform::GameView view) {
        // The answer must be in place before the poll, which would otherwise see the previous one.
        desktop->answer(view);
        manager->poll_focus();
        return view;
    }

    TempDir folder;
    AppConfig config;
    std::shared_ptr<platform::FakeDesktopWindows> desktop = std::make_shared<platform::FakeDesktopWindows>();
    std::shared_ptr<platform::FakeGlobalKeyFilter> keys = std::make_shared<platform::FakeGlobalKeyFilter>();
    std::unique_ptr<overlay::OverlayManager> manager;
};

// By default an uncovered game window at the origin, with 7 as a made-up handle.
inline platform::GameView game_view(platform::InFront front, platform::NativeWindow game = 7,
                                    bool covered = false, bool minimised = false) {
    platform::GameView view;
    view.in_front = front;
    view.game = game;
    view.covered = covered;
    view.minimised_or_cloaked = minimised;
    view.rect = {0, 0, 1280, 720};
    return view;
}

}  // namespace vardant::test
