#pragma once
// Runs a command to its end and collects its output: argument vector, no
// shell, a deadline, and the child always reaped.
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardant::platform {

struct ProcessResult {
    // The exit status, or -N when signal N ended the child.
    int exit_status = 0;
    std::string stdout_text;
    std::string stderr_text;
};

// The command outlived its deadline; it and its process group were killed.
class ProcessTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws std::system_error when the program cannot be started (ENOENT when it
// does not exist) and ProcessTimeout when the output is not complete and the
// child not ended within `timeout`.
ProcessResult run_process(const std::vector<std::string>& argv, std::chrono::milliseconds timeout);

}  // namespace vardant::platform
