/*
 * Builds the app's background workers from the factories in AppWiring and returns them as
 * WorkerLists. Each starter sends its factory through create, which turns a missing factory or an
 * empty result into an exception; guarded turns an exception into a log line, so a failed step
 * leaves its worker out of the list. The OCR pipeline also gets a thread of its own and reports
 * its result to the screen reader state. cleanup_workers takes such a list and stops what it
 * holds.
 */
#include "client/app/app.h"
#include "client/app/app_log.h"
#include "client/app/failure_text.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/core/screen_reader_state.h"
#include "client/core/thread.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vardant::app {
namespace {

// A factory that is missing, or that gives nothing, counts as a failure to create.
template <class Factory, class... Args>
auto create(const Factory& factory, Args&&... args) {
    // Both checks throw the same text, so the log does not tell a factory that was never set from
    // one that returned nothing.
    if (!factory) throw std::runtime_error(NOT_AVAILABLE);
    auto worker = factory(std::forward<Args>(args)...);
    if (!worker) throw std::runtime_error(NOT_AVAILABLE);
    return worker;
}

// Start-up always goes on: a failing step is logged as "<failure>: <text>",
// and the text is returned.
std::optional<std::string> guarded(std::string_view failure, const std::function<void()>& step) {
    try {
        step();
        return std::nullopt;
    } catch (...) {
        // Has to run inside the handler: it takes no argument, so it depends on the exception
        // still being the current one.
        std::string text = current_failure_text();
        app_log().error("{}: {}", failure, text);
        return text;
    }
}

// Creates and starts one worker; the list holds it only when both succeeded.
template <class Create>
void create_and_start(WorkerList& workers, std::string_view failure, const Create& create_worker,
                      const std::string& started) {
    guarded(failure, [&] {
        std::shared_ptr<StartableWorker> worker = create_worker();
        // A start that throws skips push_back, so cleanup_workers never calls stop on a worker
        // that did not start.
        worker->start();
        workers.push_back(worker);
        if (!started.empty()) app_log().info("{}", started);
    });
}

// The hotkey manager and the update checker: created, started, logged.
WorkerList start_worker(const decltype(AppWiring::hotkey_manager)& factory, AppServices& services,
                        std::string_view failure, const std::string& started) {
    WorkerList workers;
    create_and_start(
        workers, failure, [&] { return create(factory, services); }, started);
    return workers;
}

}  // namespace

WorkerList start_chat_watcher(AppServices& services, const AppWiring& wiring, bool authenticated) {
    WorkerList workers;
    create_and_start(
        workers, "Chat watcher failed to start",
        [&] { return create(wiring.chat_watcher, services, authenticated); },
        "Chat watcher started: " + services.settings().chat_log_path());
    return workers;
}

WorkerList start_ocr_pipeline(AppServices& services, const AppWiring& wiring, const OcrLoopTiming& timing) {
    WorkerList workers;
    const std::optional<std::string> failure = guarded("OCR init failed", [&] {
        std::shared_ptr<ScanRunner> orchestrator = create(wiring.scan_orchestrator, services);
        app_log().info("OCR pipeline ready");
        // The thread holds its own shared pointer and a copy of the timing, so the runner lives as
        // long as its loop even if the returned list is gone. If start_thread throws, the list
        // stays empty and the failure is reported below.
        start_thread(
            "ocr-scan", [orchestrator, timing] { run_ocr_restart_loop(*orchestrator, timing); }, true);
        workers.push_back(orchestrator);
    });
    // The text that was logged is also what the screen reader state receives; with a missing
    // factory that is NOT_AVAILABLE.
    if (failure) {
        services.screen_reader().set_failed(*failure);
    } else {
        services.screen_reader().set_running();
    }
    return workers;
}

WorkerList start_hotkey_manager(AppServices& services, const AppWiring& wiring) {
    return start_worker(wiring.hotkey_manager, services, "Hotkey manager failed to start",
                        "Hotkey manager started");
}

WorkerList start_update_checker(AppServices& services, const AppWiring& wiring) {
    return start_worker(wiring.update_checker, services, "Update checker failed to start",
                        "Update checker started");
}

WorkerList start_ingestion(AppServices& services, const AppWiring& wiring) {
    WorkerList workers;
    if (!services.settings().ingestion_enabled()) return workers;
    // Two separate guarded steps: a failing uploader does not keep the receiver from starting, so
    // the list may hold none, one or both.
    create_and_start(
        workers, "Ingestion uploader failed to start",
        [&] { return create(wiring.ingestion_uploader, services); }, "");
    create_and_start(
        workers, "Ingestion receiver failed to start",
        [&] { return create(wiring.ingestion_receiver, services); }, "");
    return workers;
}

WorkerList start_hunt_tracker(AppServices& services, const AppWiring& wiring) {
    WorkerList workers;
    guarded("Hunt tracker failed to start", [&] {
        workers.push_back(create(wiring.hunt_tracker, services));
        app_log().info("Hunt tracker ready");
    });
    return workers;
}

void cleanup_workers(const WorkerList& workers) {
    for (const auto& worker : workers) {
        if (!worker) continue;
        // The try sits inside the loop so that one worker whose stop throws does not leave those
        // after it running.
        try {
            worker->stop();
        } catch (...) {
            app_log().error("Error stopping {}: {}", worker->class_name(), current_failure_text());
        }
    }
}

}  // namespace vardant::app
