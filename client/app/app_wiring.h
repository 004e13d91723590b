#pragma once
// The factories through which the workers of other folders join the run modes.
// run_client.cpp fills them explicitly (static libraries drop objects that
// nothing references, so nothing registers itself). A missing factory counts
// as a creation failure: "not available in this build".
#include "client/core/worker.h"

#include <functional>
#include <memory>
#include <string>

namespace vardant {
class AppConfig;
class EventBus;
class Database;
namespace api {
class VardantClient;
class DataClient;
}  // namespace api
}  // namespace vardant

namespace vardant::app {

struct AppWiring {
    std::function<std::shared_ptr<ChatWatcherWorker>(AppConfig&, EventBus&, Database&, bool authenticated)>
        chat_watcher;
    // Built on the calling thread; run only on "ocr-scan".
    std::function<std::shared_ptr<ScanRunner>(AppConfig&, EventBus&, Database&)> scan_orchestrator;
    std::function<std::shared_ptr<StartableWorker>(AppConfig&, EventBus&)> hotkey_manager;
    std::function<std::shared_ptr<StartableWorker>(AppConfig&, EventBus&)> update_checker;
    std::function<std::shared_ptr<StartableWorker>(EventBus&, const std::shared_ptr<api::VardantClient>&,
                                                   AppConfig&, Database*)>
        ingestion_uploader;
    std::function<std::shared_ptr<StartableWorker>(EventBus&, const std::shared_ptr<api::VardantClient>&,
                                                   AppConfig&)>
        ingestion_receiver;
    // Subscribes in its constructor; nothing is started.
    std::function<std::shared_ptr<Worker>(AppConfig&, EventBus&, Database&, api::DataClient*)> hunt_tracker;
    // The windowed start-up; returns the process's exit status.
    std::function<int(AppConfig&, EventBus&, Database&, const std::string& config_path, bool allow_multiple)>
        run_gui;
};

}  // namespace vardant::app
