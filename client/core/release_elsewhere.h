#pragma once
// Letting a large structure go without holding up the caller.
#include <memory>
#include <utility>

#include "client/core/thread.h"

namespace vardant {

// Drops the caller's share of `value`; when it was the last, `value` is
// destroyed on a daemon thread of its own ("release"), so that letting a
// large structure go (a list of a hundred thousand records) does not hold up
// the caller, the window's thread above all. Where no thread can be started
// it goes here. Meant for what another thread made: freeing, beside the
// caller, memory the caller's own thread allocated contends with it for the
// allocator and can cost it more than freeing it itself.
template <class T>
void release_elsewhere(std::shared_ptr<T> value) {
    if (!value || value.use_count() != 1) return;
    try {
        start_thread(
            "release", [value = std::move(value)]() mutable { value.reset(); }, /*daemon*/ true);
    } catch (...) {
    }
}

}  // namespace vardant
