// Entry of the program: fills the worker factories and runs the start-up.
#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/process_exit.h"

#include <filesystem>

int main(int argc, char** argv) {
#ifdef VARDANT_INSTALLED
    constexpr bool installed = true;
#else
    constexpr bool installed = false;
#endif
    vardant::AppPaths::init(installed);
    if (installed) {
        std::error_code ignored;
        std::filesystem::current_path(vardant::AppPaths::get().package_dir, ignored);
    }
    vardant::AppWiring wiring;
    vardant::exit_process(vardant::app::main(argc, argv, wiring));
}
