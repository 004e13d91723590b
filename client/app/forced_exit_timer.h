#pragma once
// Ends the process with the given status (1 by default) when a shutdown takes too long. The timer
// waits on a daemon thread, so it never holds up the process's end itself.
#include <chrono>
#include <memory>

namespace vardant::app {

class ForcedExitTimer {
public:
    explicit ForcedExitTimer(std::chrono::milliseconds limit, int exit_code = 1);
    ~ForcedExitTimer();  // cancels
    ForcedExitTimer(const ForcedExitTimer&) = delete;
    ForcedExitTimer& operator=(const ForcedExitTimer&) = delete;

    void cancel();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace vardant::app
