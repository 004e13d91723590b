// Placeholders of the foundation while its pieces land one by one.
#include "client/core/app_paths.h"
#include "client/core/process_exit.h"

#include <cstdio>
#include <cstdlib>

namespace vardant {

void AppPaths::init(bool) {}

void exit_process(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

}  // namespace vardant
