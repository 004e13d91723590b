/*
 * Fills one AppEnv from the core's paths, the build's platform, the current process and the system
 * services; its timing keeps the defaults.
 */
#include "client/updater/app_env.h"

#include <QCoreApplication>

#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/platform/detached_spawn.h"
#include "client/platform/process.h"

namespace vardant::updater {

std::optional<std::filesystem::path> get_app_dir() { return AppPaths::get().app_dir; }

// Chosen at compile time; whatever is neither Windows nor Apple counts as "linux".
std::string get_platform() {
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "macos";
#else
    return "linux";
#endif
}

AppEnv production_app_env() {
    AppEnv env;
    env.app_dir = get_app_dir();
    env.package_dir = AppPaths::get().package_dir;
    env.platform = get_platform();
    env.executable_name = platform::executable_path().filename().string();
    env.process_id = platform::process_id();
    env.quit_app = [] { QCoreApplication::quit(); };
    // The record only borrows the spawner and the clock, and never frees them.
    env.spawner = &platform::system_detached_spawner();
    env.clock = &system_clock();
    return env;
}

}  // namespace vardant::updater
