#pragma once
// Process entry and the run modes without windows, plus the worker starters
// and clean-up that the headless mode and the windowed start-up share.
#include "client/app/app_wiring.h"
#include "client/core/worker.h"

#include <chrono>
#include <string>

namespace vardant {
class Clock;
}  // namespace vardant

namespace vardant::app {

// Timing of the headless mode (tests shorten it).
struct HeadlessTiming {
    // Step of the wait for SIGINT/SIGTERM.
    std::chrono::milliseconds stop_poll{1000};
    // Longest shutdown before the process is ended with status 1.
    std::chrono::milliseconds shutdown_limit{3000};
};

// Timing of the "ocr-scan" restart loop.
struct OcrLoopTiming {
    // A run that failed within this time of its start ...
    std::chrono::milliseconds quick_failure{1000};
    // ... is followed by a wait of this length on the stop request.
    std::chrono::milliseconds failure_pause{1000};
};

// The command-line entry; returns the exit status.
int main(int argc, const char* const* argv, const AppWiring& wiring);

// Returns the exit status: 1 when the chat watcher is not available or the
// parse stopped on a failure.
int run_batch_parse(AppServices& services, const AppWiring& wiring);
// Runs until SIGINT or SIGTERM, then stops the workers and closes the database.
void run_headless(AppServices& services, const AppWiring& wiring, const HeadlessTiming& timing = {});

WorkerList start_chat_watcher(AppServices& services, const AppWiring& wiring, bool authenticated = false);
WorkerList start_ocr_pipeline(AppServices& services, const AppWiring& wiring,
                              const OcrLoopTiming& timing = {});
WorkerList start_hotkey_manager(AppServices& services, const AppWiring& wiring);
WorkerList start_update_checker(AppServices& services, const AppWiring& wiring);
// Nothing when ingestion is switched off in the settings.
WorkerList start_ingestion(AppServices& services, const AppWiring& wiring);
WorkerList start_hunt_tracker(AppServices& services, const AppWiring& wiring);
void cleanup_workers(const WorkerList& workers);

// The body of "ocr-scan": runs until the orchestrator is shut down.
void run_ocr_restart_loop(ScanRunner& orchestrator, const OcrLoopTiming& timing = {});
void run_ocr_restart_loop(ScanRunner& orchestrator, const OcrLoopTiming& timing, const Clock& clock);

}  // namespace vardant::app
