/*
 * Journals install and remove calls and keeps the installed filter, which press() runs. One mutex
 * guards everything and stays locked while the filter runs, so remove() returns only after a
 * running filter has ended, and the filter must not call back into this object.
 */
#include "client/platform/fake/fake_global_key_filter.h"

#include <stdexcept>

namespace vardant::platform {

void FakeGlobalKeyFilter::install(std::vector<std::string> ctrl_keys, KeyFilterFn filter) {
    std::lock_guard lock(mutex_);
    std::string call = "install ";
    for (std::size_t i = 0; i < ctrl_keys.size(); ++i) call += (i ? "," : "") + ctrl_keys[i];
    calls_.push_back(call);
    if (refusal_) {
        // The refusal is used up before the throw, so one install fails and the next can succeed.
        // A filter installed earlier stays in place.
        std::string reason = std::move(*refusal_);
        refusal_.reset();
        throw std::runtime_error(reason);
    }
    filter_ = std::move(filter);
}

void FakeGlobalKeyFilter::remove() noexcept {
    std::lock_guard lock(mutex_);
    // The journal entry may fail to allocate. Letting that escape a noexcept method would end the
    // process, and the filter must be cleared either way.
    try {
        calls_.push_back("remove");
    } catch (...) {
    }
    filter_ = nullptr;
}

void FakeGlobalKeyFilter::refuse(std::string reason) {
    std::lock_guard lock(mutex_);
    refusal_ = std::move(reason);
}

std::optional<KeyVerdict> FakeGlobalKeyFilter::press(const KeyEvent& event) {
    // Held while the filter runs, as a real catcher's remove waits for its callback.
    std::lock_guard lock(mutex_);
    if (!filter_) return std::nullopt;
    return filter_(event);
}

bool FakeGlobalKeyFilter::installed() const {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(filter_);
}

std::vector<std::string> FakeGlobalKeyFilter::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace vardant::platform
