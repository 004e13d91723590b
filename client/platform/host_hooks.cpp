/*
 * Routes the platform layer's log lines and thread starts through two atomically stored function
 * pointers. Each call loads its pointer once, so the null check and the call use the same hook
 * even while install_host_hooks replaces it. Without a thread hook, PlainThread runs the body and
 * signals its end through a promise, which gives join_for a wait with a time limit.
 */
#include "client/platform/host_hooks.h"

#include <atomic>
#include <future>
#include <thread>

#include "client/platform/process.h"

namespace vardant::platform {
namespace {

using LogHook = decltype(HostHooks::log);
using ThreadHook = decltype(HostHooks::start_thread);

std::atomic<LogHook> g_log{nullptr};
std::atomic<ThreadHook> g_start_thread{nullptr};

class PlainThread final : public HostThread {
public:
    PlainThread(std::string name, std::function<void()> body)
        : thread_([name = std::move(name), body = std::move(body), ended = std::move(ended_)]() mutable {
              set_current_thread_name(name);
              try {
                  body();
              } catch (...) {
                  // Nothing may end the process by escaping a thread; without
                  // the program's crash reporter there is nowhere to report it.
              }
              ended.set_value();
          }) {}
    ~PlainThread() override {
        // Destroying a joinable std::thread calls std::terminate, so a thread not joined yet is
        // let go.
        if (thread_.joinable()) thread_.detach();
    }

    bool join_for(std::chrono::milliseconds timeout) override {
        if (ended_future_.wait_for(timeout) != std::future_status::ready) return false;
        if (thread_.joinable()) thread_.join();
        return true;
    }

private:
    // The order of these fields matters: the future must be taken before the constructor moves the
    // promise into the thread's body, so thread_ stays last.
    std::promise<void> ended_;
    std::future<void> ended_future_ = ended_.get_future();
    std::thread thread_;
};

}  // namespace

void install_host_hooks(const HostHooks& hooks) {
    g_log.store(hooks.log);
    g_start_thread.store(hooks.start_thread);
}

void log_line(LogLevel level, std::string_view component, std::string_view message) {
    if (const LogHook log = g_log.load()) log(level, component, message);
}

std::unique_ptr<HostThread> start_host_thread(std::string name, std::function<void()> body) {
    if (const ThreadHook start = g_start_thread.load()) return start(std::move(name), std::move(body));
    return std::make_unique<PlainThread>(std::move(name), std::move(body));
}

}  // namespace vardant::platform
