/*
 * Has a chat watcher parse its file once and turns the outcome into the exit status.
 */
#include "client/app/app.h"
#include "client/app/failure_text.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/logger.h"

namespace vardant::app {

int run_batch_parse(AppServices& services, const AppWiring& wiring) {
    auto& logger = log::get_logger("App");
    logger.warning("Batch parsing: {}", services.settings().chat_log_path());
    // Signed out: globals and trade-chat messages are not stored in this mode.
    auto watcher = wiring.chat_watcher ? wiring.chat_watcher(services, false) : nullptr;
    // Covers both a missing factory and one that returned null.
    if (!watcher) {
        logger.error("Chat watcher failed to start: {}", NOT_AVAILABLE);
        return 1;
    }
    // A result that tests true is the failure text; an empty one means success.
    if (const auto failure = watcher->parse_file()) {
        logger.error("Batch parse failed: {}", *failure);
        return 1;
    }
    logger.warning("Batch parse complete");
    return 0;
}

}  // namespace vardant::app
