#pragma once
// A keyboard hook for tests: its availability and the combinations that fail
// are set by the test, which plays the hook's thread by calling press() from a
// thread of its own.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/platform/keyboard_hook.h"

namespace vardant::platform {

class FakeKeyboardHook : public KeyboardHook {
public:
    explicit FakeKeyboardHook(Availability availability = Availability::available)
        : availability_(availability) {}

    Availability availability() const override { return availability_; }
    void add_hotkey(const std::string& combination, std::function<void()> on_press) override;
    void remove_hotkey(const std::string& combination) override;

    // add_hotkey of this combination throws std::runtime_error(reason).
    void refuse(const std::string& combination, std::string reason);
    // Calls the combination's callback on the calling thread; false when none is registered.
    bool press(const std::string& combination);

    std::vector<std::string> registered() const;
    // Every add_hotkey and remove_hotkey call, as "add <combination>" / "remove <combination>".
    std::vector<std::string> calls() const;

private:
    Availability availability_;
    mutable std::mutex mutex_;
    std::map<std::string, std::function<void()>> hotkeys_;
    std::map<std::string, std::string> refusals_;
    std::vector<std::string> calls_;
};

}  // namespace vardant::platform
