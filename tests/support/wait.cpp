/*
 * Polls on the calling thread, with pauses that double from 0.1 ms up to 20 ms.
 */
#include "tests/support/wait.h"

#include <thread>

namespace vardant::test {

bool wait_until(const std::function<bool()>& predicate, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto step = std::chrono::microseconds(100);
    while (!predicate()) {
        // A last look, since the condition may have come true during the final sleep.
        if (std::chrono::steady_clock::now() >= end) return predicate();
        std::this_thread::sleep_for(step);
        step = std::min<std::chrono::microseconds>(step * 2, std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace vardant::test
