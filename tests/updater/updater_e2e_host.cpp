// Runs the real UpdateChecker the way the windowed start-up does, for the
// end-to-end apply test and manual runs:
//   updater-e2e-host --app-dir DIR --base URL [--startup-only] [--verbose]
// Without --startup-only it waits for the staged update, asks for the apply
// on its main thread like the update dialog, and exits once the script runs
// (status 0), or exits with status 1 on an update error. With --startup-only
// it runs the start-up clean-up and one check, then exits.
#include <CLI/CLI.hpp>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/platform/detached_spawn.h"
#include "client/updater/update_checker.h"
#include "client/updater/update_events.h"

namespace {

using namespace vardant;

constexpr auto kDeadline = std::chrono::seconds(60);

// What the checker's thread tells the main thread.
class MainLoop {
public:
    void post(std::string message) {
        {
            std::lock_guard lock(mutex_);
            if (!message_) message_ = std::move(message);
        }
        changed_.notify_all();
    }
    std::optional<std::string> wait() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kDeadline, [this] { return message_.has_value(); });
        return message_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> message_;
};

// Tells the main loop once the first manifest answer came back.
class SignallingTransport final : public updater::UpdateTransport {
public:
    explicit SignallingTransport(MainLoop& loop) : loop_(loop) {}
    api::HttpResult send(const api::HttpRequest& request) override {
        api::HttpResult result = inner_->send(request);
        if (request.url.ends_with("/manifest.json")) loop_.post("checked");
        return result;
    }
    void close() override { inner_->close(); }

private:
    MainLoop& loop_;
    std::shared_ptr<updater::UpdateTransport> inner_ = updater::make_http_transport();
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Update checker host"};
    std::string app_dir;
    std::string base;
    bool startup_only = false;
    bool verbose = false;
    app.add_option("--app-dir", app_dir, "The installed application's folder")->required();
    app.add_option("--base", base, "The web service's base address")->required();
    app.add_flag("--startup-only", startup_only, "Clean up and check once, without downloading");
    app.add_flag("--verbose", verbose, "Log info and debug lines");
    CLI11_PARSE(app, argc, argv);
    log::init(verbose);

    AppConfig config;
    config.set_vardant_base_url(base);
    EventBus bus;
    MainLoop loop;
    bool quit = false;

    updater::AppEnv env;
    env.app_dir = std::filesystem::absolute(app_dir);
    env.package_dir = *env.app_dir;
    env.platform = "linux";
    env.executable_name = "vardant";
    env.process_id = static_cast<long long>(::getpid());
    env.quit_app = [&quit] { quit = true; };
    env.spawner = &platform::system_detached_spawner();
    env.clock = &system_clock();
    env.timing.initial_delay = std::chrono::milliseconds(0);
    env.timing.check_interval = std::chrono::milliseconds(startup_only ? 3'600'000 : 0);
    env.timing.retry_interval = env.timing.check_interval;

    Subscription ready(bus, updater::update_ready_event,
                       [&loop](const updater::UpdateReady&) { loop.post("ready"); });
    Subscription error(bus, updater::update_error_event, [&loop](const updater::UpdateError& failure) {
        loop.post("error: " + failure.error);
    });
    std::shared_ptr<updater::UpdateTransport> transport = updater::make_http_transport();
    if (startup_only) transport = std::make_shared<SignallingTransport>(loop);
    auto checker = std::make_shared<updater::UpdateChecker>(config, bus, env, transport);
    checker->start();
    const std::optional<std::string> message = loop.wait();

    int status = 1;
    if (startup_only) {
        status = message == "checked" ? 0 : 1;
    } else if (message == "ready") {
        bus.publish(updater::update_apply_event);
        status = quit ? 0 : 1;
    }
    if (status != 0) std::cerr << "updater-e2e-host: " << message.value_or("no answer in time") << std::endl;
    checker->stop();
    log::flush();
    return status;
}
