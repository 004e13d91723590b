/*
 * Keeps the running flag and the failure text behind one lock, so a reader never sees the flag of
 * one call with the text of another.
 */
#include "client/core/screen_reader_state.h"

#include <utility>

namespace vardant {

void ScreenReaderState::set_running() {
    std::lock_guard lock(mutex_);
    running_ = true;
    failure_.clear();
}

void ScreenReaderState::set_failed(std::string reason) {
    std::lock_guard lock(mutex_);
    running_ = false;
    failure_ = std::move(reason);
}

std::optional<std::string> ScreenReaderState::failure() const {
    std::lock_guard lock(mutex_);
    if (running_) return std::nullopt;
    return failure_;
}

}  // namespace vardant
