#include "client/app/app.h"
#include "client/app/failure_text.h"
#include "client/core/clock.h"
#include "client/core/logger.h"

namespace vardant::app {

void run_ocr_restart_loop(ScanRunner& orchestrator, const OcrLoopTiming& timing) {
    run_ocr_restart_loop(orchestrator, timing, system_clock());
}

void run_ocr_restart_loop(ScanRunner& orchestrator, const OcrLoopTiming& timing, const Clock& clock) {
    auto& logger = log::get_logger("App");
    while (!orchestrator.is_shut_down()) {
        // A cancel from the scan overlays ends only the run it interrupted.
        orchestrator.clear_stop_request();
        const auto started = clock.monotonic_now();
        bool failed = false;
        try {
            if (const auto totals = orchestrator.run_continuous()) {
                logger.info("OCR finished: {}/{} skills", totals->total_found, totals->total_expected);
            } else {
                logger.info("OCR: skills window not found");
            }
        } catch (...) {
            failed = true;
            logger.error("OCR error: {}", current_failure_text());
        }
        if (orchestrator.is_shut_down()) break;
        logger.info("OCR scan ended, will restart when SKILLS window reopens");
        // A run that fails at once would otherwise fail again at once, forever.
        if (failed && clock.monotonic_now() - started < timing.quick_failure) {
            orchestrator.wait_for_stop_request(timing.failure_pause);
        }
    }
}

}  // namespace vardant::app
