#pragma once
// Keeps the installed application current by file-level deltas: checks the
// service's manifest shortly after start and then hourly, downloads what is
// new or changed into "_update", and on "update_apply" hands the staged files
// to a script that replaces them once the program has exited.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/core/worker.h"
#include "client/updater/app_env.h"
#include "client/updater/manifest.h"
#include "client/updater/update_transport.h"

namespace vardant {
class AppConfig;
class AppServices;
class EventBus;
}  // namespace vardant

namespace vardant::updater {

// start() hands the thread a share of the checker, so it must be owned by a
// std::shared_ptr. stop() before the event bus goes.
class UpdateChecker : public StartableWorker, public std::enable_shared_from_this<UpdateChecker> {
public:
    // Subscribes the apply handler at once; makes no request.
    UpdateChecker(AppConfig& config, EventBus& event_bus);
    UpdateChecker(AppConfig& config, EventBus& event_bus, AppEnv env,
                  std::shared_ptr<UpdateTransport> transport = make_http_transport());
    ~UpdateChecker() override;
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    void start() override;
    // Ends the waits, fails a transfer under way, unsubscribes the apply
    // handler and waits up to 3 s for the thread.
    void stop() override;
    std::string class_name() const override { return "UpdateChecker"; }

    bool download_complete() const { return download_complete_.load(); }

    // On the publishing thread (the GUI thread) of "update_apply".
    void on_apply_requested();
    // Absorbs the last apply's log and removes its leftovers.
    void cleanup_update_log();

private:
    void run_loop();
    // True: update found; false: up to date; nothing: the fetch failed or was refused.
    std::optional<bool> check();
    Json fetch_changelog();
    void download();
    void download_one(const std::string& rel_path, const std::filesystem::path& staging);
    void write_staging_lists(const std::filesystem::path& staging);
    void apply_windows(const std::vector<std::string>& removals);
    void apply_unix(const std::vector<std::string>& removals);

    std::string base_url() const;

    AppConfig& config_;
    EventBus& event_bus_;
    const AppEnv env_;
    const std::shared_ptr<UpdateTransport> transport_;

    std::atomic<bool> running_{false};
    std::atomic<bool> download_complete_{false};
    std::atomic<bool> subscribed_{false};
    StopRequest stop_;
    WorkerThread thread_;

    // Written and read on "update-checker" only.
    Json remote_manifest_;
    ManifestDiff diff_;
};

// The factory of the windowed start-up: the running program's environment.
std::shared_ptr<StartableWorker> make_update_checker(AppServices& services);

}  // namespace vardant::updater
