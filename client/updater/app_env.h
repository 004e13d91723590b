#pragma once
// Everything the updater learns about the running program, in one record, so
// tests can place the application anywhere and play any platform.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "client/updater/update_constants.h"

namespace vardant {
class Clock;
namespace platform {
class DetachedSpawner;
}
}  // namespace vardant

namespace vardant::updater {

struct AppEnv {
    // None in a development build: then nothing is checked or applied.
    std::optional<std::filesystem::path> app_dir;
    // Holds "VERSION" and "data/changelog.json".
    std::filesystem::path package_dir;
    // "windows", "macos" or "linux": the platform's folder on the service.
    std::string platform;
    // The file name the apply script restarts.
    std::string executable_name;
    // The process the apply script waits for.
    long long process_id = 0;
    // Ends the Qt event loop; called on the thread that asked for the apply.
    std::function<void()> quit_app;
    platform::DetachedSpawner* spawner = nullptr;
    const Clock* clock = nullptr;
    UpdateTiming timing;
};

// The folder of the running executable in an installed build; none otherwise.
std::optional<std::filesystem::path> get_app_dir();
std::string get_platform();

// The running program as it is: the core's paths, this process, the Qt
// application's quit, the system's detached start and clock.
AppEnv production_app_env();

}  // namespace vardant::updater
