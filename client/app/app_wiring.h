#pragma once
// The factories through which the workers of other folders join the run modes.
// run_client.cpp fills them explicitly (static libraries drop objects that
// nothing references, so nothing registers itself). A missing factory counts
// as a creation failure: "not available in this build". Every factory takes
// what it needs from the run mode's AppServices; one that needs a member the
// run mode lacks fails to create with MissingService.
#include "client/core/worker.h"

#include <functional>
#include <memory>
#include <string>

namespace vardant {
class AppServices;
}  // namespace vardant

namespace vardant::app {

struct AppWiring {
    std::function<std::shared_ptr<ChatWatcherWorker>(AppServices&, bool authenticated)> chat_watcher;
    // Built on the calling thread; run only on "ocr-scan".
    std::function<std::shared_ptr<ScanRunner>(AppServices&)> scan_orchestrator;
    std::function<std::shared_ptr<StartableWorker>(AppServices&)> hotkey_manager;
    std::function<std::shared_ptr<StartableWorker>(AppServices&)> update_checker;
    // Both need the site client.
    std::function<std::shared_ptr<StartableWorker>(AppServices&)> ingestion_uploader;
    std::function<std::shared_ptr<StartableWorker>(AppServices&)> ingestion_receiver;
    // Subscribes in its constructor; nothing is started.
    std::function<std::shared_ptr<Worker>(AppServices&)> hunt_tracker;
    // The windowed start-up, which adds its web clients to the services;
    // returns the process's exit status.
    std::function<int(AppServices&, const std::string& config_path, bool allow_multiple)> run_gui;
    // The windowed mode's word to the user when it cannot start (settings or
    // database that cannot be used), shown before the process ends.
    std::function<void(const std::string& title, const std::string& text)> show_startup_failure;
};

}  // namespace vardant::app
