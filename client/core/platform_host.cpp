/*
 * Lets the platform layer log and start threads through function pointers, so it needn't call core
 * directly. Installing the hooks routes its messages to the named loggers and its thread starts to
 * start_thread, whose handle is wrapped in the interface that layer expects.
 */
#include "client/core/platform_host.h"

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/host_hooks.h"

namespace vardant {
namespace {

log::Level level_of(platform::LogLevel level) {
    switch (level) {
        case platform::LogLevel::debug:
            return log::Level::debug;
        case platform::LogLevel::info:
            return log::Level::info;
        case platform::LogLevel::warning:
            return log::Level::warning;
        case platform::LogLevel::error:
            break;
    }
    // Reached by `error` through its break, and by a value outside the enumeration, which is thus
    // logged as an error too.
    return log::Level::error;
}

void write_log(platform::LogLevel level, std::string_view component, std::string_view message) {
    log::get_logger(component).write(level_of(level), message);
}

class CoreThread final : public platform::HostThread {
public:
    explicit CoreThread(ThreadHandle handle) : handle_(std::move(handle)) {}
    bool join_for(std::chrono::milliseconds timeout) override { return handle_.join_for(timeout); }

private:
    ThreadHandle handle_;
};

std::unique_ptr<platform::HostThread> start_daemon(std::string name, std::function<void()> body) {
    return std::make_unique<CoreThread>(start_thread(std::move(name), std::move(body), true));
}

}  // namespace

void connect_platform_host() { platform::install_host_hooks({&write_log, &start_daemon}); }

}  // namespace vardant
