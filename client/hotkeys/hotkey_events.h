#pragma once
// The record the hotkey manager publishes on the event bus.
#include <string>

#include "client/core/constants.h"
#include "client/core/event.h"

namespace vardant::hotkeys {

// A registered combination was pressed.
struct HotkeyTriggered {
    std::string action;
};

inline constexpr Event<HotkeyTriggered> hotkey_triggered_event{EVENT_HOTKEY_TRIGGERED};

}  // namespace vardant::hotkeys
