#pragma once
// Runs a program as a child process: its stdout and stderr are collected,
// tests wait for text with a deadline, send signals and wait for the exit.
#include "client/core/thread.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace vardant::test {

// How long a program, or a line it must print, may take before the test
// calls it hung. A wait ends as soon as its condition holds, so this only
// costs time when something is wrong; on a machine busy with a build beside
// the tests, a short tool run can take many seconds.
inline constexpr std::chrono::milliseconds kProcessEnd = std::chrono::seconds(120);

struct ProcessOptions {
    std::filesystem::path program;
    std::vector<std::string> args;
    // Set on top of this process's environment (e.g. HOME).
    std::vector<std::pair<std::string, std::string>> env;
    // Empty: this process's working folder.
    std::filesystem::path working_dir;
    // False: the child reads /dev/null. True: write_stdin feeds it.
    bool stdin_pipe = false;
};

class ProcessRunner {
public:
    // Starts the program; throws std::runtime_error when it cannot.
    explicit ProcessRunner(ProcessOptions options);
    // Kills and reaps a child that still runs.
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    pid_t pid() const { return pid_; }
    std::string stdout_text() const;
    std::string stderr_text() const;

    // True as soon as the stream holds `text`; false when the deadline passed
    // first or the stream ended without it.
    bool wait_for_stdout(std::string_view text, std::chrono::milliseconds deadline = kProcessEnd);
    bool wait_for_stderr(std::string_view text, std::chrono::milliseconds deadline = kProcessEnd);

    void send_signal(int signal);

    // Writes to the child's standard input (ProcessOptions::stdin_pipe); false
    // when it has none or the child stopped reading.
    bool write_stdin(std::string_view text);

    // The exit status once the child ended and both streams are read to their
    // end; 128 + the signal when a signal ended it; nothing at the deadline.
    std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = std::chrono::seconds(10));

    struct Output;

private:
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    std::optional<int> exit_status_;
    std::shared_ptr<Output> output_;
    ThreadHandle reader_;
};

// Runs the program to its end. Throws when it does not end within `deadline`,
// which is never less than kProcessEnd: the run must end, and the deadline
// only catches one that hangs.
struct ProcessResult {
    int exit_status = -1;
    std::string out;
    std::string err;
};
ProcessResult run_process(ProcessOptions options, std::chrono::milliseconds deadline = kProcessEnd);

}  // namespace vardant::test
