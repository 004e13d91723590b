#pragma once
// SIGINT/SIGTERM as a counter and a self-pipe. The handler only increments an
// atomic counter and writes one byte to the pipe, so it is async-signal-safe.
#include <chrono>

namespace vardant::platform {

class StopSignal {
public:
    // Installs the handlers for SIGINT and SIGTERM (once per process).
    static StopSignal& install();

    int count() const;
    // True when a stop signal arrived within `timeout` (or before, unclaimed).
    // Each arrival is claimed by one wait; count() keeps the total.
    bool wait(std::chrono::milliseconds timeout);
    // Readable end of the self-pipe, for an event loop to watch.
    int read_fd() const;
    // As if a signal arrived (tests).
    void raise_for_tests();

    // Once count() reaches `total`, the handler itself ends the process with `status`, without any
    // clean-up: a later interrupt must work even while the thread that would read the pipe is blocked.
    void exit_on_arrival(int total, int status);
    // Back to counting only (a run that set a threshold clears it when it ends).
    void clear_exit_on_arrival();

private:
    StopSignal();
};

}  // namespace vardant::platform
