#pragma once
// Starting a process that outlives the program (the update apply script),
// from an argument vector, never through a shell.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vardant::platform {

struct DetachedCommand {
    // argv[0] is the program, with its full path.
    std::vector<std::string> argv;
    std::filesystem::path working_dir;
    // Set on top of the program's environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

// The seam through which the updater starts its script.
class DetachedSpawner {
public:
    virtual ~DetachedSpawner() = default;
    // Returns once the process runs; throws std::system_error when it cannot start.
    virtual void spawn_detached(const DetachedCommand& command) = 0;
};

// On Linux the child leads a new session, its standard streams are
// /dev/null and every other descriptor is closed, so it neither holds the
// program's pipes open nor dies with its terminal.
//
// On Windows the same call is meant to be CreateProcessW with
// CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, no inherited handles, the
// environment block of `environment` and `working_dir` as the current folder.
// It is not written: there is no Windows build here to verify it on.
void spawn_detached(const DetachedCommand& command);

// The spawner backed by spawn_detached.
DetachedSpawner& system_detached_spawner();

}  // namespace vardant::platform
