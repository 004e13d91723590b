/*
 * Decides for each key event whether it is swallowed or passed on, and reports caught letters
 * through the callback. Scan codes of swallowed downs are kept so that their ups are swallowed
 * too.
 */
#include "client/overlay/hotkey_filter.h"

namespace vardant::overlay {

bool hotkey_of(std::string_view name, Hotkey& hotkey) noexcept {
    if (name.size() != 1) return false;
    switch (name[0]) {
        case 'f':
            hotkey = Hotkey::search;
            return true;
        case 'm':
            hotkey = Hotkey::map;
            return true;
        case 'e':
            hotkey = Hotkey::exchange;
            return true;
        case 'n':
            hotkey = Hotkey::notifications;
            return true;
        default:
            return false;
    }
}

HotkeyFilter::HotkeyFilter(platform::DesktopWindows& desktop, std::function<void(Hotkey)> on_hotkey)
    : desktop_(desktop), on_hotkey_(std::move(on_hotkey)), overlays_(std::make_shared<const Handles>()) {}

void HotkeyFilter::set_overlays(std::vector<platform::NativeWindow> handles) {
    // The new list is built before locking, and the old one is released after the lock, so decide
    // never waits for either.
    auto snapshot = std::make_shared<const Handles>(std::move(handles));
    std::lock_guard lock(overlays_mutex_);
    overlays_.swap(snapshot);
}

void HotkeyFilter::reset() { suppressed_scancodes_.clear(); }

platform::KeyVerdict HotkeyFilter::decide(const platform::KeyEvent& event) {
    using platform::KeyVerdict;
    Hotkey hotkey;
    if (!hotkey_of(event.name, hotkey)) return KeyVerdict::pass;
    if (!event.down) {
        // The up of a caught down is swallowed even when Ctrl went up first.
        return suppressed_scancodes_.erase(event.scan_code) != 0 ? KeyVerdict::swallow : KeyVerdict::pass;
    }
    if (!event.ctrl_held) return KeyVerdict::pass;
    std::shared_ptr<const Handles> ours;
    {
        std::lock_guard lock(overlays_mutex_);
        // The copied pointer keeps this list alive during the window lookup, even if set_overlays
        // replaces it meanwhile.
        ours = overlays_;
    }
    const platform::InFront front = desktop_.in_front(*ours);
    if (front != platform::InFront::our_overlay && front != platform::InFront::game) return KeyVerdict::pass;
    // A held key that repeats its down still has one entry, so a single up clears it.
    suppressed_scancodes_.insert(event.scan_code);
    on_hotkey_(hotkey);
    return KeyVerdict::swallow;
}

}  // namespace vardant::overlay
