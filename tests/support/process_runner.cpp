/*
 * Spawns a child with its output on pipes and lets tests wait on what it prints and how it ends.
 * The constructor sets up the pipes, spawns the child and hands the read ends to a reader thread.
 * That thread appends to the shared Output and wakes waiters after each change, while the test's
 * thread feeds stdin, sends signals and reaps the child. Once exit_status_ is set the child has
 * been reaped, and its pid is no longer used.
 */
#include "tests/support/process_runner.h"

#include "client/platform/spawn.h"

#include "tests/support/wait.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vardant::test {

// Shared by the runner and its reader thread; the mutex guards both arrays, and index 0 is stdout,
// 1 is stderr.
struct ProcessRunner::Output {
    std::mutex mutex;
    std::condition_variable changed;
    std::string text[2];  // stdout, stderr
    bool ended[2] = {false, false};

    bool wait_for(int stream, std::string_view wanted, std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex);
        // The end of the stream also stops the wait, since no more text can come; the search below
        // then decides the result.
        changed.wait_for(lock, deadline,
                         [&] { return text[stream].find(wanted) != std::string::npos || ended[stream]; });
        return text[stream].find(wanted) != std::string::npos;
    }

    bool wait_for_end(std::chrono::milliseconds deadline) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, deadline, [&] { return ended[0] && ended[1]; });
    }
};

namespace {

// The pointers borrow from texts, which must outlive them and stay unchanged. The closing null is
// what posix_spawn expects at the end of argv and envp.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void fail(const std::string& what, int error) {
    throw std::runtime_error(what + ": " + std::strerror(error));
}

void read_until_end(const std::shared_ptr<ProcessRunner::Output>& output, int out_fd, int err_fd) {
    // Both pipes are polled together: reading one to its end first could leave the child blocked
    // on the other once that pipe is full.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buffer[4096];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int stream = 0; stream < 2; ++stream) {
            // Any event leads to a read, including a hangup without data, where read returns 0 and
            // marks the end.
            if (fds[stream].fd < 0 || fds[stream].revents == 0) continue;
            const ssize_t count = read(fds[stream].fd, buffer, sizeof buffer);
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            std::lock_guard lock(output->mutex);
            if (count > 0) {
                output->text[stream].append(buffer, static_cast<size_t>(count));
            } else {
                close(fds[stream].fd);
                // poll skips negative descriptors, so the other stream goes on alone, and the loop
                // ends when both are -1.
                fds[stream].fd = -1;
                output->ended[stream] = true;
            }
            output->changed.notify_all();
        }
    }
    // Matters when poll failed: streams still open are closed and marked ended, so that no waiter
    // sits out its full deadline.
    std::lock_guard lock(output->mutex);
    for (int stream = 0; stream < 2; ++stream) {
        if (fds[stream].fd >= 0) close(fds[stream].fd);
        output->ended[stream] = true;
    }
    output->changed.notify_all();
}

// Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProcessRunner::ProcessRunner(ProcessOptions options) : output_(std::make_shared<Output>()) {
    // Relative to our working folder, not the child's.
    const std::string program = std::filesystem::absolute(options.program).string();
    std::vector<std::string> arg_texts{program};
    arg_texts.insert(arg_texts.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env_texts = platform::merged_environment(options.env);
    auto argv = pointers(arg_texts);
    auto envp = pointers(env_texts);

    int out_pipe[2];
    int err_pipe[2];
    // Close-on-exec, so children spawned in parallel by other tests never hold our pipes open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0) fail("pipe", errno);
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(out_pipe[0]);
        close(out_pipe[1]);
        fail("pipe", error);
    }

    int in_pipe[2] = {-1, -1};
    if (options.stdin_pipe && pipe2(in_pipe, O_CLOEXEC) != 0) {
        const int error = errno;
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        fail("pipe", error);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdin_pipe)
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry close-on-exec, so the child keeps 0, 1 and 2 while the
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    // The program path was made absolute before this, so changing folder does not affect which
    // file is started.
    if (!options.working_dir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    }
    // The child starts with default signal handling whatever this test installed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&defaults, signal);
    // A blocked signal mask survives exec, so without this a SIGTERM blocked here would be blocked
    // in the child too.
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags posix_spawn ignores the mask and the default set above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Returns the error number itself instead of setting errno.
    const int error = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The write ends must be closed here, or the reader would never see the end of the streams
    // after the child exits.
    close(out_pipe[1]);
    close(err_pipe[1]);
    // With our copy of the read end gone, a write fails once no process can read the pipe any
    // more.
    if (options.stdin_pipe) close(in_pipe[0]);
    stdin_fd_ = in_pipe[1];
    if (error != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        if (stdin_fd_ >= 0) close(stdin_fd_);
        fail("cannot start " + program, error);
    }
    // The thread takes over both read ends and closes them. It captures the shared output rather
    // than this, which lets it outlive the runner.
    reader_ = start_thread("process-output", [output = output_, out_fd = out_pipe[0], err_fd = err_pipe[0]] {
        read_until_end(output, out_fd, err_fd);
    });
}

ProcessRunner::~ProcessRunner() {
    if (stdin_fd_ >= 0) close(stdin_fd_);
    // After reaping, the system may give the pid to another process, so the kill must be skipped.
    if (!exit_status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A grandchild holding the pipes open must not hang the test: the reader
    // then outlives this object (it owns its share of the output).
    reader_.join_for(std::chrono::seconds(5));
}

std::string ProcessRunner::stdout_text() const {
    std::lock_guard lock(output_->mutex);
    return output_->text[0];
}

std::string ProcessRunner::stderr_text() const {
    std::lock_guard lock(output_->mutex);
    return output_->text[1];
}

bool ProcessRunner::wait_for_stdout(std::string_view text, std::chrono::milliseconds deadline) {
    return output_->wait_for(0, text, deadline);
}

bool ProcessRunner::wait_for_stderr(std::string_view text, std::chrono::milliseconds deadline) {
    return output_->wait_for(1, text, deadline);
}

bool ProcessRunner::write_stdin(std::string_view text) {
    if (stdin_fd_ < 0) return false;
    // A child that ended must fail the write, not end the test with SIGPIPE.
    // Children still start with the default action (posix_spawnattr_setsigdefault above).
    static const bool pipe_signal_ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipe_signal_ignored;
    while (!text.empty()) {
        const ssize_t written = write(stdin_fd_, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        // Part of the text may already have reached the pipe when this returns false.
        if (written <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void ProcessRunner::send_signal(int signal) {
    if (!exit_status_) kill(pid_, signal);
}

std::optional<int> ProcessRunner::wait_for_exit(std::chrono::milliseconds deadline) {
    // One end time covers both waits: if the child exits after 4 of 10 seconds, the streams have 6
    // left.
    const auto end = std::chrono::steady_clock::now() + deadline;
    if (!exit_status_) {
        const bool exited = wait_until(
            [&] {
                int status = 0;
                // With WNOHANG, waitpid returns 0 while the child still runs.
                if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
                exit_status_ = decode_status(status);
                return true;
            },
            deadline);
        if (!exited) return std::nullopt;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    // The time left can be negative when the exit came right at the deadline, hence the clamp to
    // 0.
    output_->wait_for_end(std::max(left, std::chrono::milliseconds(0)));
    return exit_status_;
}

ProcessResult run_process(ProcessOptions options, std::chrono::milliseconds deadline) {
    ProcessRunner process(std::move(options));
    // A deadline of 10 seconds is raised to the 120 of kProcessEnd.
    const auto status = process.wait_for_exit(std::max(deadline, kProcessEnd));
    // Unwinding destroys the runner, which kills and reaps the hung child.
    if (!status) throw std::runtime_error("process did not end within the deadline");
    return {*status, process.stdout_text(), process.stderr_text()};
}

}  // namespace vardant::test
