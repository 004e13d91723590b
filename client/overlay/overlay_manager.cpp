/*
 * Turns a repeating timer poll into overlay visibility and key catching. A poll asks the desktop
 * backend what is in front, passes the verdict to set_in_view(), which shows or hides the
 * registered windows when it changes, and installs or removes the key filter. Caught keys come
 * back through a post to the GUI thread and leave as signals. The list of registered windows feeds
 * both the poll query and the filter's own set of handles, so a change to the list has to be
 * followed by refresh_handle_snapshot().
 */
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
    : QObject(parent), platform_(std::move(platform)) {
    timer_.setInterval(timing.poll_ms);
    connect(&timer_, &QTimer::timeout, this, &OverlayManager::poll_focus);
    if (platform_.desktop) {
        // The filter is handed the backend object itself, not the shared pointer; platform_ is
        // declared before hotkey_filter_, so it outlives the filter.
        hotkey_filter_ = std::make_unique<HotkeyFilter>(
            *platform_.desktop, [self = QPointer<OverlayManager>(this)](Hotkey hotkey) {
                // On the filter's thread: only hand the key over to the GUI thread.
                vardant::post_to_gui([self, hotkey] {
                    // The post may run after the manager is gone; the QPointer is null by then.
                    if (self) self->emit_hotkey(hotkey);
                });
            });
        if (config.overlay_enabled()) timer_.start();
    }
}

OverlayManager::~OverlayManager() {
    // Stopping first takes the key callback out while the filter it points to still exists.
    stop();
    // A managed overlay unregisters itself on destruction: it must go while
    // the list it leaves is still alive.
    scan_summary_.reset();
    scan_highlight_.reset();
}

void OverlayManager::register_overlay(OverlayWidget* widget) {
    if (!widget) return;
    const bool known = std::any_of(widgets_.begin(), widgets_.end(),
                                   [widget](const Registered& entry) { return entry.widget == widget; });
    if (known) return;
    widgets_.push_back({widget, static_cast<platform::NativeWindow>(widget->winId())});
    refresh_handle_snapshot();
}

void OverlayManager::unregister_overlay(OverlayWidget* widget) {
    std::erase_if(widgets_, [widget](const Registered& entry) {
        // Entries whose window has already been destroyed are swept out along the way.
        return entry.widget.isNull() || entry.widget == widget;
    });
    refresh_handle_snapshot();
}

void OverlayManager::refresh_handle_snapshot() {
    if (!hotkey_filter_) return;
    std::vector<platform::NativeWindow> handles;
    for (const Registered& entry : widgets_)
        if (entry.widget && entry.handle != 0) handles.push_back(entry.handle);
    hotkey_filter_->set_overlays(std::move(handles));
}

void OverlayManager::stop() {
    timer_.stop();
    remove_key_filter();
}

void OverlayManager::set_polling(bool on) {
    if (on && platform_.desktop)
        timer_.start();
    else
        timer_.stop();
}

std::vector<QRect> OverlayManager::get_snap_targets(const OverlayWidget* exclude) const {
    std::vector<QRect> targets;
    for (const Registered& entry : widgets_)
        if (entry.widget && entry.widget != exclude && entry.widget->isVisible())
            targets.push_back(entry.widget->frameGeometry());
    return targets;
}

QPoint OverlayManager::snap_position(int x, int y, int w, int h, const std::vector<QRect>& targets) {
    return overlay::snap_position(x, y, w, h, targets, OVERLAY_SNAP_THRESHOLD);
}

void OverlayManager::poll_focus() {
    if (!platform_.desktop) return;
    try {
        platform::GameViewQuery query;
        // The game handle from the last poll that looked for one, 0 when there was none.
        query.cached_game = game_hwnd_;
        for (const Registered& entry : widgets_)
            if (entry.widget && entry.handle != 0 && entry.widget->isVisible())
                query.visible_overlays.push_back(entry.handle);

        const platform::GameView view = platform_.desktop->game_view(query);
        // No verdict: visibility, the key filter and the cached handle stay as they are.
        if (view.in_front == platform::InFront::nothing) return;
        // One of our windows in front counts as the game in view, otherwise clicking an overlay
        // could hide it. The cached game handle stays untouched here.
        if (view.in_front == platform::InFront::our_overlay) {
            set_in_view(true);
            install_key_filter();
            platform_.desktop->keep_on_top();
            return;
        }
        game_hwnd_ = view.game;
        // A minimised or cloaked game keeps a rectangle no window overlaps,
        // so it would count as uncovered: it is out of view like a missing one.
        if (view.game == 0 || view.minimised_or_cloaked) {
            set_in_view(false);
            remove_key_filter();
            return;
        }
        const bool game_in_front = view.in_front == platform::InFront::game;
        // A game behind another window stays in view while it is not covered, for example on a
        // second screen; the hotkeys still go off then.
        set_in_view(game_in_front || !view.covered);
        if (game_in_front)
            install_key_filter();
        else
            remove_key_filter();
        if (game_focused_) platform_.desktop->keep_on_top();
    } catch (...) {
        // The next poll tries again; the state stays as it was.
    }
}

// Acts on a change only, so repeated polls with the same answer neither show windows again nor
// emit. The flag is set before the windows change, so code run by their show or hide already reads
// the new value.
void OverlayManager::set_in_view(bool in_view) {
    if (in_view == game_focused_) return;
    game_focused_ = in_view;
    if (in_view)
        show_all();
    else
        hide_all();
    emit game_focus_changed(in_view);
}

void OverlayManager::show_all() {
    // A copy: showing may make a subclass register or unregister windows.
    const std::vector<Registered> widgets = widgets_;
    for (const Registered& entry : widgets)
        if (entry.widget && entry.widget->wants_visible()) entry.widget->show();
}

// Calls hide() and not set_wants_visible(false), so the wish survives and show_all() brings the
// same windows back.
void OverlayManager::hide_all() {
    const std::vector<Registered> widgets = widgets_;
    for (const Registered& entry : widgets)
        if (entry.widget && entry.widget->isVisible()) entry.widget->hide();
}

// Called by each poll that finds the game or an overlay in front; hotkey_registered_ turns the
// repeats into a plain return. After a failed install the flag stays false, so the next such poll
// tries again.
void OverlayManager::install_key_filter() {
    if (hotkey_registered_ || !platform_.keys || !hotkey_filter_) return;
    hotkey_filter_->reset();
    HotkeyFilter* filter = hotkey_filter_.get();
    try {
        platform_.keys->install(std::vector<std::string>(std::begin(HOTKEY_KEYS), std::end(HOTKEY_KEYS)),
                                [filter](const platform::KeyEvent& event) { return filter->decide(event); });
        hotkey_registered_ = true;
    } catch (const std::exception& error) {
        overlay_manager_log().warning("Failed to register hotkeys: {}", error.what());
    }
}

void OverlayManager::remove_key_filter() {
    if (!hotkey_registered_) return;
    platform_.keys->remove();
    hotkey_registered_ = false;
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
