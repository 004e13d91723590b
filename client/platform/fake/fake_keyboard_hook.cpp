/*
 * Keeps a map from combination to callback and a journal of add and remove calls. press() looks a
 * callback up and runs it, while refusals set beforehand make add_hotkey throw.
 */
#include "client/platform/fake/fake_keyboard_hook.h"

#include <stdexcept>

namespace vardant::platform {

void FakeKeyboardHook::add_hotkey(const std::string& combination, std::function<void()> on_press) {
    std::lock_guard lock(mutex_);
    // Journaled before the checks, so a refused or duplicate add shows in calls() too.
    calls_.push_back("add " + combination);
    // The refusal stays in the map, so each later add of this combination fails as well.
    if (auto refusal = refusals_.find(combination); refusal != refusals_.end()) {
        throw std::runtime_error(refusal->second);
    }
    if (hotkeys_.contains(combination)) throw std::runtime_error("already registered");
    hotkeys_[combination] = std::move(on_press);
}

void FakeKeyboardHook::remove_hotkey(const std::string& combination) {
    std::lock_guard lock(mutex_);
    calls_.push_back("remove " + combination);
    if (hotkeys_.erase(combination) == 0) throw std::runtime_error("not registered");
}

void FakeKeyboardHook::refuse(const std::string& combination, std::string reason) {
    std::lock_guard lock(mutex_);
    refusals_[combination] = std::move(reason);
}

bool FakeKeyboardHook::press(const std::string& combination) {
    std::function<void()> callback;
    {
        std::lock_guard lock(mutex_);
        auto found = hotkeys_.find(combination);
        if (found == hotkeys_.end()) return false;
        // Copied under the lock and called after it is released, so the callback may add or remove
        // hotkeys, even its own, without deadlock.
        callback = found->second;
    }
    callback();
    return true;
}

std::vector<std::string> FakeKeyboardHook::registered() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& [name, callback] : hotkeys_) names.push_back(name);
    return names;
}

std::vector<std::string> FakeKeyboardHook::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace vardant::platform
