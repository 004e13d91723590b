#include "client/app/app.h"
#include "client/app/forced_exit_timer.h"
#include "client/core/app_services.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/platform/stop_signal.h"

#include <cstdio>

namespace vardant::app {
void run_headless(AppServices& services, const AppWiring& wiring, const HeadlessTiming& timing) {
    auto& logger = log::get_logger("App");
    auto& stop_signal = platform::StopSignal::install();
    // Only signals from now on count: an earlier run in this process may have seen some.
    const int stops_before = stop_signal.count();

    // Signed out: globals and trade-chat messages are never stored in this mode.
    WorkerList workers = start_chat_watcher(services, wiring, false);
    append(workers, start_ocr_pipeline(services, wiring));
    append(workers, start_hotkey_manager(services, wiring));

    logger.warning("Running headless... Press Ctrl+C to stop.");
    log::flush();
    std::fflush(stdout);

    while (stop_signal.count() == stops_before) stop_signal.wait(timing.stop_poll);

    ForcedExitTimer timer(timing.shutdown_limit);
    logger.warning("Shutting down...");
    cleanup_workers(workers);
    services.database().close();
    timer.cancel();
    logger.info("Goodbye");
}

}  // namespace vardant::app
