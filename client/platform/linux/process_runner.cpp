/*
 * Runs a command to its end and returns its output and exit status, or throws when the time runs
 * out. run_process starts the child in a process group of its own and hands it to ChildGuard. It
 * then drains both pipes and reaps the child, in that order and with one shared deadline. The
 * guard's destructor cleans up on success, timeout and exception alike.
 */
#include "client/platform/process_runner.h"

#include "client/platform/spawn.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vardant::platform {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

// Rounds down, so 0.9 ms left counts as 0, and a past deadline gives 0 too. A negative value would
// make poll wait without limit.
int remaining_ms(Deadline deadline) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string command_text(const std::vector<std::string>& argv) {
    std::string text;
    for (const auto& arg : argv) {
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

// Folds both kinds of ending into one number: exit code 3 gives 3, death by SIGKILL gives -9.
int decode_status(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

// Owns the child until it is reaped: every way out of run_process, an
// exception included, kills what is still running and waits for it.
class ChildGuard {
public:
    explicit ChildGuard(SpawnedChild child) : child_(child) {}
    ~ChildGuard() {
        close_fd(child_.stdout_fd);
        close_fd(child_.stderr_fd);
        if (child_.pid > 0) {
            // Still unreaped here, so the pid cannot have been reused. SIGKILL cannot be caught,
            // which lets the blocking waitpid below end.
            kill_group();
            int status = 0;
            while (::waitpid(child_.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    SpawnedChild& child() { return child_; }
    // The minus addresses the whole group, so helpers started by the child die too. This needs a
    // child spawned as a group leader and not yet reaped: with pid -1 the call would signal
    // process 1.
    void kill_group() { ::kill(-child_.pid, SIGKILL); }
    // Reaps the child; false when it has not ended by the deadline.
    bool reap(Deadline deadline, int& status) {
        for (;;) {
            pid_t done = ::waitpid(child_.pid, &status, WNOHANG);
            if (done == child_.pid) {
                // The system may reuse a reaped pid; -1 keeps the destructor from signalling or
                // waiting for it.
                child_.pid = -1;
                return true;
            }
            // There is no child left to wait for, for instance because SIGCHLD is ignored. It
            // counts as ended, and status 0 decodes to exit code 0.
            if (done < 0 && errno != EINTR) {
                child_.pid = -1;
                status = 0;
                return true;
            }
            if (remaining_ms(deadline) == 0) return false;
            // The pipes are closed already; a short nap until the exit is seen.
            ::poll(nullptr, 0, std::min(remaining_ms(deadline), 5));
        }
    }
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

private:
    SpawnedChild child_;
};

// Reads both pipes until both reach their end or the deadline passes.
bool drain(SpawnedChild& child, ProcessResult& result, Deadline deadline) {
    char buffer[4096];
    // Both pipes are watched together: reading one to its end first could block a child that has
    // filled the other. A helper that inherited a write end keeps its pipe open after the child
    // itself has ended.
    while (child.stdout_fd >= 0 || child.stderr_fd >= 0) {
        pollfd fds[2];
        nfds_t count = 0;
        if (child.stdout_fd >= 0) fds[count++] = {child.stdout_fd, POLLIN, 0};
        if (child.stderr_fd >= 0) fds[count++] = {child.stderr_fd, POLLIN, 0};
        int ready = ::poll(fds, count, remaining_ms(deadline));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (ready == 0) return false;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            bool is_out = fds[i].fd == child.stdout_fd;
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // 0 is the end of the pipe. A read error is treated the same way, and the text read so
            // far stays in the result.
            if (n <= 0) {
                ChildGuard::close_fd(is_out ? child.stdout_fd : child.stderr_fd);
                continue;
            }
            (is_out ? result.stdout_text : result.stderr_text).append(buffer, static_cast<size_t>(n));
        }
    }
    return true;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    const Deadline deadline = std::chrono::steady_clock::now() + timeout;
    SpawnOptions options;
    options.capture_stdout = true;
    options.capture_stderr = true;
    // kill_group depends on this: the child's pid is then also its group id.
    options.new_process_group = true;
    ChildGuard guard(spawn(argv, options));

    ProcessResult result;
    int status = 0;
    // If either step fails the child is still unreaped, so kill_group has a valid pid. The guard's
    // destructor waits for it while the exception leaves.
    if (!drain(guard.child(), result, deadline) || !guard.reap(deadline, status)) {
        guard.kill_group();
        throw ProcessTimeout("Command '" + command_text(argv) + "' timed out after " +
                             std::to_string(timeout.count()) + " ms");
    }
    result.exit_status = decode_status(status);
    return result;
}

}  // namespace vardant::platform
