#pragma once
// Starting child processes from an argument vector, never through a shell.
// Every spawn of the program goes through here (the updater's detached start
// shares the same code), so the child's signal state and descriptors are set
// up one way.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vardant::platform {

struct SpawnOptions {
    bool capture_stdout = false;
    bool capture_stderr = false;
    // The child leads a process group of its own, so a time-out can kill the
    // whole tree it started.
    bool new_process_group = false;
    // The child leads a new session: no controlling terminal, and signals to
    // this program's process group do not reach it. Not with new_process_group.
    bool new_session = false;
    // Output streams that are not captured go to /dev/null instead of being inherited.
    bool discard_output = false;
    // Every descriptor above standard error is closed in the child, whether or
    // not it was opened close-on-exec.
    bool close_other_descriptors = false;
    // The child's stdin and stdout are one end of a socket pair; the other end
    // (close-on-exec) comes back as socket_fd. Not with capture_stdout.
    bool socket_pair_stdio = false;
    // Empty: this process's working folder.
    std::string working_dir;
    // Set on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct SpawnedChild {
    pid_t pid = -1;
    int stdout_fd = -1;  // read end, close-on-exec; -1 when not captured
    int stderr_fd = -1;
    int socket_fd = -1;  // this process's end of socket_pair_stdio; -1 otherwise
};

// Looks the program up on PATH (posix_spawnp). Stdin is /dev/null; streams
// that are not captured are inherited. The child starts with an empty signal
// mask and default signal actions. Throws std::system_error with the spawn's
// errno (ENOENT when the program does not exist).
SpawnedChild spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// This process's environment with `overrides` set on top, as "NAME=value" lines.
std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides);

}  // namespace vardant::platform
