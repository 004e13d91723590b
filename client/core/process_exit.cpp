#include "client/core/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace vardant {

// Placeholder; waits for threads and flushes the log once those land.
void exit_process(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace vardant
