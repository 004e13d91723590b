#pragma once
// What the platform layer borrows from the program that runs it: its loggers
// and its one way of starting a thread (named, registered for crash reports,
// every escaping exception caught into the crash reporter). Platform sits
// below core and includes none of it, so core installs both hooks when its
// logging starts (log::init).
//
// Until then a log line is dropped, as core drops its own before init, and a
// thread starts plain: named, with an escaping exception caught and dropped,
// so that no exception ends the process.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vardant::platform {

enum class LogLevel { debug, info, warning, error };

// A thread started through the hook. Dropping it leaves the thread running.
class HostThread {
public:
    virtual ~HostThread() = default;
    // True when the thread ended within `timeout`.
    virtual bool join_for(std::chrono::milliseconds timeout) = 0;
};

struct HostHooks {
    // One finished message for the logger "Vardant." + component.
    void (*log)(LogLevel level, std::string_view component, std::string_view message) = nullptr;
    // A thread that the program's exit does not wait for.
    std::unique_ptr<HostThread> (*start_thread)(std::string name, std::function<void()> body) = nullptr;
};

// Safe on any thread; a later call replaces the hooks.
void install_host_hooks(const HostHooks& hooks);

void log_line(LogLevel level, std::string_view component, std::string_view message);
std::unique_ptr<HostThread> start_host_thread(std::string name, std::function<void()> body);

}  // namespace vardant::platform
