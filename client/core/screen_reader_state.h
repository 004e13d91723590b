#pragma once
// Whether the screen reader's scan loop runs, and why not when it does not.
// The run mode records the outcome of starting it; pages read it when the
// user asks for a scan, so that nothing waits for a reader that never ran.
// Safe from any thread.
#include <mutex>
#include <optional>
#include <string>

namespace vardant {

class ScreenReaderState {
public:
    void set_running();
    // `reason`: what stopped it from starting, as the log names it.
    void set_failed(std::string reason);
    // Nothing while the reader runs; otherwise why it does not (also before
    // the run mode tried to start it).
    std::optional<std::string> failure() const;

private:
    mutable std::mutex mutex_;
    bool running_ = false;
    std::string failure_ = "not started";
};

}  // namespace vardant
