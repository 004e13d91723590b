/*
 * Ends the process in a fixed order: waiting precedes flushing, so the last lines those threads
 * log still get out.
 */
#include "client/core/process_exit.h"

#include <cstdio>

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "client/platform/process.h"

namespace vardant {

void exit_process(int code) {
    wait_for_non_daemon_threads();
    log::flush();
    std::fflush(stdout);
    std::fflush(stderr);
    platform::fast_exit(code);
}

}  // namespace vardant
