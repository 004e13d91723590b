#pragma once
// The global keyboard hook: system-wide key combinations that call back on
// the hook's own thread. Combinations are key names joined by "+"
// ("ctrl+shift+o").
#include <functional>
#include <memory>
#include <string>

namespace vardant::platform {

class KeyboardHook {
public:
    enum class Availability {
        not_this_system,  // this system has no such hook: callers skip hotkeys silently
        unavailable,      // the system has one, but it cannot be used now
        available,
    };

    virtual ~KeyboardHook() = default;
    virtual Availability availability() const = 0;
    // Throws std::runtime_error with the reason when the combination cannot
    // be registered (taken by another program, unknown key name).
    virtual void add_hotkey(const std::string& combination, std::function<void()> on_press) = 0;
    // Throws std::runtime_error when the combination is not registered.
    virtual void remove_hotkey(const std::string& combination) = 0;
};

// The system's hook. Only Windows has one; elsewhere it reports not_this_system.
std::shared_ptr<KeyboardHook> system_keyboard_hook();

}  // namespace vardant::platform
