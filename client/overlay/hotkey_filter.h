#pragma once
// The overlay hotkeys' decision for each key event, run synchronously on the
// key filter's thread: Ctrl+F/M/E/N while the game or one of our overlays is
// in front is caught (the letter's down and its up are swallowed, so neither
// the game nor the overlay sees it); every other key passes at once.
//
// Threads: set_overlays and reset on the owner's thread; decide on the filter's
// thread only, which alone touches the remembered scan codes once installed.
// decide never logs and touches no widget; `on_hotkey` must only hand the key
// over (a queued signal).
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "client/platform/desktop_windows.h"
#include "client/platform/global_key_filter.h"

namespace vardant::overlay {

enum class Hotkey { search, map, exchange, notifications };

// The caught letters, in the order a filter is asked to grab them.
inline constexpr std::string_view HOTKEY_KEYS[] = {"f", "m", "e", "n"};

// The hotkey of a letter; false for any other key.
bool hotkey_of(std::string_view name, Hotkey& hotkey) noexcept;

class HotkeyFilter {
public:
    HotkeyFilter(platform::DesktopWindows& desktop, std::function<void(Hotkey)> on_hotkey);

    // Every registered overlay's handle, visible or not.
    void set_overlays(std::vector<platform::NativeWindow> handles);
    // Forgets remembered key-downs; called before each install.
    void reset();
    platform::KeyVerdict decide(const platform::KeyEvent& event);

private:
    using Handles = std::vector<platform::NativeWindow>;

    platform::DesktopWindows& desktop_;
    std::function<void(Hotkey)> on_hotkey_;
    // An immutable snapshot, replaced whole; the lock only guards the pointer
    // (the library's atomic shared pointer is opaque to the thread checker).
    mutable std::mutex overlays_mutex_;
    std::shared_ptr<const Handles> overlays_;
    std::unordered_set<std::uint32_t> suppressed_scancodes_;
};

}  // namespace vardant::overlay
