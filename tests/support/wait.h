#pragma once
// Waits for a condition with a deadline instead of sleeping a fixed time.
#include <chrono>
#include <functional>

namespace vardant::test {

// True as soon as `predicate` holds; false when `deadline` passed first.
bool wait_until(const std::function<bool()>& predicate,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

}  // namespace vardant::test
