/*
 * Runs an Xvfb server as a child process and learns its display number through a pipe. The
 * constructor spawns the server, then blocks until the number arrives or the deadline passes.
 * stop() ends and reaps the child, both after a failed start and on destruction.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "tests/support/wait.h"

extern char** environ;

namespace vardant::test {

namespace {

class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps both original descriptors out of the server, which gets just the
        // copy made in spawn_server.
        if (::pipe2(fds_, O_CLOEXEC) != 0) throw std::runtime_error("Xvfb: pipe2 failed");
    }
    ~Pipe() {
        close_write();
        if (fds_[0] >= 0) ::close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void close_write() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        // The -1 keeps the destructor from closing the descriptor a second time, when its number
        // may already belong to another file.
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

pid_t spawn_server(int display_fd_in_parent, int display_fd_in_child, const std::string& screen) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so only the child's end survives exec.
    posix_spawn_file_actions_adddup2(&actions, display_fd_in_parent, display_fd_in_child);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A blocked or ignored signal stays so across exec. An empty mask and default handling make
    // sure the SIGTERM from stop() reaches the server whatever the test process has set.
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // -noreset: without it the server resets when its last client leaves and
    // refuses connections meanwhile, which makes tests with several clients flaky.
    std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(display_fd_in_child),
                                  "-nolisten", "tcp",        "-noreset",
                                  "-screen",   "0",          screen};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until the spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int result = posix_spawnp(&pid, "Xvfb", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // Checked after the destroy calls, so a failed spawn does not leak the attributes or actions.
    if (result != 0) throw std::runtime_error("Xvfb: cannot start the server");
    return pid;
}

// Reads the display number Xvfb writes once it is ready, up to its line end.
std::string read_display_number(int fd, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::string number;
    while (true) {
        // Worked out anew each round, so interrupted polls and partial reads do not stretch the
        // deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("Xvfb: not ready before the deadline");
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout goes round again, and the check at the top then throws.
        if (ready <= 0) continue;
        char chunk[32];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw std::runtime_error("Xvfb: ended before it was ready");
        number.append(chunk, static_cast<std::size_t>(got));
        // The number may arrive in pieces: "1" and then "07\n" gives "107".
        if (const auto line_end = number.find('\n'); line_end != std::string::npos) {
            number.resize(line_end);
            if (number.empty()) throw std::runtime_error("Xvfb: empty display number");
            return number;
        }
    }
}

}  // namespace

Xvfb::Xvfb(std::chrono::milliseconds deadline, const std::string& screen) {
    Pipe pipe;
    // The child's descriptor must differ from the parent's, because dup2 onto the same number
    // changes nothing and could leave close-on-exec set. With a write end of 5 the server writes
    // to 6.
    pid_ = spawn_server(pipe.write_end(), pipe.write_end() + 1, screen);
    // While this copy is open, the read end never sees end of file, and a server that died early
    // would be noticed only at the deadline.
    pipe.close_write();
    try {
        display_ = ":" + read_display_number(pipe.read_end(), deadline);
    } catch (...) {
        // The destructor does not run when the constructor throws, so the child has to be ended
        // here.
        stop();
        throw;
    }
}

Xvfb::~Xvfb() { stop(); }

void Xvfb::stop() {
    // Makes a repeated call harmless, and keeps kill() from getting 0 or -1, which address whole
    // groups of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto reaped = [this] {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so it counts as reaped.
        return done == pid_ || (done < 0 && errno == ECHILD);
    };
    // After ten seconds SIGKILL follows, and the blocking waitpid collects the child so that no
    // zombie remains.
    if (!wait_until(reaped, std::chrono::seconds(10))) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

}  // namespace vardant::test
