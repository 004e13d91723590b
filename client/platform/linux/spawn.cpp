/*
 * Starts a child process through posix_spawn with the streams, directory, environment and process
 * group the options ask for. spawn collects the child's setup as a list of file actions, which run
 * in the child in the order they were added, and then makes one call. Descriptors stay in UniqueFd
 * until that call succeeds, so a throw on the way closes them. After that the parent's ends go to
 * the caller as plain numbers that the caller must close.
 */
#include "client/platform/spawn.h"

#include "client/platform/linux/unique_fd.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <system_error>

extern char** environ;

namespace vardant::platform {
namespace {

struct Pipe {
    UniqueFd read_end;
    UniqueFd write_end;
};

// The posix_spawn family returns its error code and does not report through errno, so the code is
// passed in.
void check(int code, const char* what) {
    if (code != 0) throw std::system_error(code, std::generic_category(), what);
}

class SpawnAttributes {
public:
    SpawnAttributes(bool new_process_group, bool new_session) {
        check(posix_spawnattr_init(&attr_), "posix_spawnattr_init");
        sigset_t empty;
        sigemptyset(&empty);
        sigset_t all;
        sigfillset(&all);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (new_process_group) flags |= POSIX_SPAWN_SETPGROUP;
        if (new_session) flags |= POSIX_SPAWN_SETSID;
        // A blocked signal mask survives exec; without an empty one the child could start deaf to
        // signals this thread has blocked.
        check(posix_spawnattr_setsigmask(&attr_, &empty), "posix_spawnattr_setsigmask");
        // Ignored signals also stay ignored across exec, so all are put back to their default
        // action.
        check(posix_spawnattr_setsigdefault(&attr_, &all), "posix_spawnattr_setsigdefault");
        // 0 means a new group whose id is the child's own pid. It takes effect only with
        // POSIX_SPAWN_SETPGROUP in the flags.
        check(posix_spawnattr_setpgroup(&attr_, 0), "posix_spawnattr_setpgroup");
        check(posix_spawnattr_setflags(&attr_, flags), "posix_spawnattr_setflags");
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

class FileActions {
public:
    FileActions() { check(posix_spawn_file_actions_init(&actions_), "posix_spawn_file_actions_init"); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

Pipe make_pipe() {
    int fds[2];
    // Close-on-exec is set at creation, so a child started by another thread at the same moment
    // cannot inherit these ends and hold the pipe open.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Unlike a pipe, each end can both read and write, so one pair can serve the child's stdin and
// stdout.
Pipe make_socket_pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        throw std::system_error(errno, std::generic_category(), "socketpair");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

}  // namespace

std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> lines;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view line(*entry);
        // An entry without '=' makes find return npos, and the whole entry then counts as the
        // name.
        const auto name = line.substr(0, line.find('='));
        const bool overridden = std::any_of(overrides.begin(), overrides.end(),
                                            [&](const auto& pair) { return pair.first == name; });
        if (!overridden) lines.emplace_back(line);
    }
    // Inherited entries with these names were dropped above, so the new value does not compete
    // with an old one: PATH=/a overridden with /b leaves just PATH=/b.
    for (const auto& [name, value] : overrides) lines.push_back(name + "=" + value);
    return lines;
}

SpawnedChild spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    if (argv.empty()) throw std::invalid_argument("spawn: empty argument vector");
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // The pointers reach into argv's strings, which must stay unchanged until the spawn. The
    // const_cast only meets the C signature; the strings are not written to.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    // Both would claim the child's stdout, and the later dup2 would win.
    if (options.socket_pair_stdio && options.capture_stdout)
        throw std::invalid_argument("spawn: socket_pair_stdio and capture_stdout exclude each other");
    Pipe out;
    Pipe err;
    Pipe channel;  // read_end: ours; write_end: the child's stdin and stdout
    FileActions actions;
    if (options.socket_pair_stdio) {
        channel = make_socket_pair();
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO})
            check(posix_spawn_file_actions_adddup2(actions.get(), channel.write_end.get(), stream),
                  "posix_spawn_file_actions_adddup2");
    } else {
        // Without a socket the child reads end of file at once and cannot take input meant for
        // this process.
        check(posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0),
              "posix_spawn_file_actions_addopen");
    }
    if (options.capture_stdout) {
        out = make_pipe();
        // dup2 clears close-on-exec on the copy; the originals close on exec.
        check(posix_spawn_file_actions_adddup2(actions.get(), out.write_end.get(), STDOUT_FILENO),
              "posix_spawn_file_actions_adddup2");
    }
    if (options.capture_stderr) {
        err = make_pipe();
        check(posix_spawn_file_actions_adddup2(actions.get(), err.write_end.get(), STDERR_FILENO),
              "posix_spawn_file_actions_adddup2");
    }
    for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        // The socket pair already serves stdout, so it counts as captured; opening /dev/null over
        // it would cut the channel.
        const bool captured = stream == STDOUT_FILENO ? options.capture_stdout || options.socket_pair_stdio
                                                      : options.capture_stderr;
        if (options.discard_output && !captured) {
            check(posix_spawn_file_actions_addopen(actions.get(), stream, "/dev/null", O_WRONLY, 0),
                  "posix_spawn_file_actions_addopen");
        }
    }
    if (!options.working_dir.empty()) {
        check(posix_spawn_file_actions_addchdir_np(actions.get(), options.working_dir.c_str()),
              "posix_spawn_file_actions_addchdir_np");
    }
    // Must be the last file action: it closes everything from descriptor 3 up, including the pipe
    // originals that the dup2 actions copy from.
    if (options.close_other_descriptors) {
        check(posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1),
              "posix_spawn_file_actions_addclosefrom_np");
    }
    SpawnAttributes attributes(options.new_process_group, options.new_session);

    // Declared outside the block because envp points into these strings and they must live until
    // posix_spawnp returns.
    std::vector<std::string> environment_lines;
    std::vector<char*> environment;
    char** envp = environ;
    if (!options.environment.empty()) {
        environment_lines = merged_environment(options.environment);
        // The list is complete by now; adding lines later could move the strings and leave these
        // pointers dangling.
        for (auto& line : environment_lines) environment.push_back(line.data());
        environment.push_back(nullptr);
        envp = environment.data();
    }

    pid_t pid = -1;
    // Searches this process's PATH when argv[0] has no slash; a PATH among the overrides affects
    // the child alone. On failure the exception carries argv[0] as its text.
    check(posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), envp), argv[0].c_str());

    // The child holds the write ends now; ours close here.
    SpawnedChild child;
    // Streams that were not asked for come out as -1, since release on an empty UniqueFd returns
    // that. The write ends close on return; if they stayed open here, a reader would not see the
    // end of the output.
    child.pid = pid;
    child.stdout_fd = out.read_end.release();
    child.stderr_fd = err.read_end.release();
    child.socket_fd = channel.read_end.release();
    return child;
}

}  // namespace vardant::platform
