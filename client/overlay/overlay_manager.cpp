#include "client/overlay/overlay_manager.h"

#include <algorithm>
#include <exception>
#include <string>

#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/overlay/overlay_geometry.h"
#include "client/overlay/overlay_widget.h"
#include "client/platform/desktop_windows.h"
#include "client/platform/global_key_filter.h"

namespace vardant::overlay {

namespace {

log::Logger& overlay_manager_log() { return log::get_logger("OverlayManager"); }

}  // namespace

OverlayManager::OverlayManager(AppConfig& config, QObject* parent, OverlayPlatform platform,
                               OverlayTiming timing)
    : QObject(parent), _platform(std::move(platform)) {
    _timer.setInterval(timing.poll_ms);
    connect(&_timer, &QTimer::timeout, this, &OverlayManager::poll_focus);
    if (_platform.desktop) {
        _hotkey_filter = std::make_unique<HotkeyFilter>(
            *_platform.desktop, [self = QPointer<OverlayManager>(this)](Hotkey hotkey) {
                // On the filter's thread: only hand the key over to the GUI thread.
                vardant::post_to_gui([self, hotkey] {
                    if (self) self->emit_hotkey(hotkey);
                });
            });
        if (config.overlay_enabled()) _timer.start();
    }
}

OverlayManager::~OverlayManager() {
    stop();
    // A managed overlay unregisters itself on destruction: it must go while
    // the list it leaves is still alive.
    _scan_summary.reset();
    _scan_highlight.reset();
}

void OverlayManager::register_overlay(OverlayWidget* widget) {
    if (!widget) return;
    const bool known = std::any_of(_widgets.begin(), _widgets.end(),
                                   [widget](const Registered& entry) { return entry.widget == widget; });
    if (known) return;
    _widgets.push_back({widget, static_cast<platform::NativeWindow>(widget->winId())});
    refresh_handle_snapshot();
}

void OverlayManager::unregister_overlay(OverlayWidget* widget) {
    std::erase_if(_widgets, [widget](const Registered& entry) {
        return entry.widget.isNull() || entry.widget == widget;
    });
    refresh_handle_snapshot();
}

void OverlayManager::refresh_handle_snapshot() {
    if (!_hotkey_filter) return;
    std::vector<platform::NativeWindow> handles;
    for (const Registered& entry : _widgets)
        if (entry.widget && entry.handle != 0) handles.push_back(entry.handle);
    _hotkey_filter->set_overlays(std::move(handles));
}

void OverlayManager::stop() {
    _timer.stop();
    remove_key_filter();
}

void OverlayManager::set_polling(bool on) {
    if (on && _platform.desktop)
        _timer.start();
    else
        _timer.stop();
}

std::vector<QRect> OverlayManager::get_snap_targets(const OverlayWidget* exclude) const {
    std::vector<QRect> targets;
    for (const Registered& entry : _widgets)
        if (entry.widget && entry.widget != exclude && entry.widget->isVisible())
            targets.push_back(entry.widget->frameGeometry());
    return targets;
}

QPoint OverlayManager::snap_position(int x, int y, int w, int h, const std::vector<QRect>& targets) {
    return overlay::snap_position(x, y, w, h, targets, OVERLAY_SNAP_THRESHOLD);
}

void OverlayManager::poll_focus() {
    if (!_platform.desktop) return;
    try {
        platform::GameViewQuery query;
        query.cached_game = _game_hwnd;
        for (const Registered& entry : _widgets)
            if (entry.widget && entry.handle != 0 && entry.widget->isVisible())
                query.visible_overlays.push_back(entry.handle);

        const platform::GameView view = _platform.desktop->game_view(query);
        if (view.in_front == platform::InFront::nothing) return;
        if (view.in_front == platform::InFront::our_overlay) {
            set_in_view(true);
            install_key_filter();
            _platform.desktop->keep_on_top();
            return;
        }
        _game_hwnd = view.game;
        // A minimised or cloaked game keeps a rectangle no window overlaps,
        // so it would count as uncovered: it is out of view like a missing one.
        if (view.game == 0 || view.minimised_or_cloaked) {
            set_in_view(false);
            remove_key_filter();
            return;
        }
        const bool game_in_front = view.in_front == platform::InFront::game;
        set_in_view(game_in_front || !view.covered);
        if (game_in_front)
            install_key_filter();
        else
            remove_key_filter();
        if (_game_focused) _platform.desktop->keep_on_top();
    } catch (...) {
        // The next poll tries again; the state stays as it was.
    }
}

void OverlayManager::set_in_view(bool in_view) {
    if (in_view == _game_focused) return;
    _game_focused = in_view;
    if (in_view)
        show_all();
    else
        hide_all();
    emit game_focus_changed(in_view);
}

void OverlayManager::show_all() {
    // A copy: showing may make a subclass register or unregister windows.
    const std::vector<Registered> widgets = _widgets;
    for (const Registered& entry : widgets)
        if (entry.widget && entry.widget->wants_visible()) entry.widget->show();
}

void OverlayManager::hide_all() {
    const std::vector<Registered> widgets = _widgets;
    for (const Registered& entry : widgets)
        if (entry.widget && entry.widget->isVisible()) entry.widget->hide();
}

void OverlayManager::install_key_filter() {
    if (_hotkey_registered || !_platform.keys || !_hotkey_filter) return;
    _hotkey_filter->reset();
    HotkeyFilter* filter = _hotkey_filter.get();
    try {
        _platform.keys->install(std::vector<std::string>(std::begin(HOTKEY_KEYS), std::end(HOTKEY_KEYS)),
                                [filter](const platform::KeyEvent& event) { return filter->decide(event); });
        _hotkey_registered = true;
    } catch (const std::exception& error) {
        overlay_manager_log().warning("Failed to register hotkeys: {}", error.what());
    }
}

void OverlayManager::remove_key_filter() {
    if (!_hotkey_registered) return;
    _platform.keys->remove();
    _hotkey_registered = false;
}

void OverlayManager::emit_hotkey(Hotkey hotkey) {
    switch (hotkey) {
        case Hotkey::search:
            emit search_hotkey_pressed();
            break;
        case Hotkey::map:
            emit map_hotkey_pressed();
            break;
        case Hotkey::exchange:
            emit exchange_hotkey_pressed();
            break;
        case Hotkey::notifications:
            emit notifications_hotkey_pressed();
            break;
    }
}

}  // namespace vardant::overlay
