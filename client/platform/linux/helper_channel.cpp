/*
 * Carries frames between the program and a helper process over a socket, both ends using the same
 * format: an 8-byte length, then the payload. The program's end does not block in send or recv; it
 * waits in poll, bounded by a deadline, and empties the helper's stderr pipe meanwhile. Bytes that
 * arrive beyond the current frame stay in received_ for the next call. Shutting down closes the
 * socket first, which the helper reads as EOF, and sets pid_ to -1 once the process is reaped. The
 * helper's end blocks without a deadline.
 */
#include "client/platform/helper_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#include "client/platform/linux/unique_fd.h"
#include "client/platform/spawn.h"

namespace vardant::platform {
namespace {

constexpr std::size_t HEADER_SIZE = 8;
// A request the helper accepts; anything larger is a corrupt stream.
constexpr std::uint64_t MAX_REQUEST = std::uint64_t{1} << 31;
// Bytes of stderr kept to find its last line.
constexpr std::size_t STDERR_TAIL = 4096;

// The length goes out lowest byte first, whatever the machine's own order: 300 (0x12C) becomes 2C
// 01 and six zero bytes.
std::string header_for(std::size_t size) {
    std::string header(HEADER_SIZE, '\0');
    for (std::size_t i = 0; i < HEADER_SIZE; ++i)
        header[i] = static_cast<char>((static_cast<std::uint64_t>(size) >> (8 * i)) & 0xFF);
    return header;
}

// Reverses header_for and needs at least HEADER_SIZE bytes. The step through unsigned char keeps a
// byte of 0x80 or more from being sign-extended over the higher bits.
std::uint64_t size_from(std::string_view header) {
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < HEADER_SIZE; ++i)
        size |= static_cast<std::uint64_t>(static_cast<unsigned char>(header[i])) << (8 * i);
    return size;
}

// Rounds up, so 0.4 ms left waits 1 ms instead of counting as expired. A past deadline gives 0,
// because poll() takes a negative time-out as endless; the upper bound of one hour keeps the value
// within an int.
int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, 60 * 60 * 1000));
}

std::string errno_text(int code) { return std::generic_category().message(code); }

class LinuxHelperChannel final : public HelperChannel {
public:
    explicit LinuxHelperChannel(const SpawnedChild& child)
        : pid_(child.pid), socket_(child.socket_fd), stderr_(child.stderr_fd) {}

    // Does nothing more to the process when it was already reaped, since pid_ is then -1.
    ~LinuxHelperChannel() override { close_and_reap(std::chrono::milliseconds(100)); }

    bool send(std::string_view payload, std::chrono::steady_clock::time_point deadline,
              std::string& error) override {
        if (!socket_.valid()) {
            error = "channel closed";
            return false;
        }
        const std::string header = header_for(payload.size());
        // A failure can leave part of a frame sent, so the stream is no longer at a frame boundary
        // afterwards.
        for (std::string_view part : {std::string_view(header), payload}) {
            while (!part.empty()) {
                // MSG_NOSIGNAL turns a vanished helper into EPIPE instead of SIGPIPE; MSG_DONTWAIT
                // leaves all waiting to wait_for, which knows the deadline.
                const ssize_t sent =
                    ::send(socket_.get(), part.data(), part.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0) {
                    part.remove_prefix(static_cast<std::size_t>(sent));
                    continue;
                }
                if (sent < 0 && errno == EINTR) continue;
                if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    error = errno_text(errno);
                    return false;
                }
                if (!wait_for(POLLOUT, deadline)) {
                    error = "time-out while sending";
                    return false;
                }
            }
        }
        return true;
    }

    HelperFrame receive(std::chrono::steady_clock::time_point deadline, std::size_t max_size) override {
        HelperFrame frame;
        while (true) {
            // Buffered bytes are looked at first, so a frame that is already complete is delivered
            // even when the deadline has passed or the socket is closed.
            if (received_.size() >= HEADER_SIZE) {
                const std::uint64_t size = size_from(received_);
                // Judged from the header alone, before the payload is collected. The bytes stay in
                // received_, so another call with the same limit fails the same way.
                if (size > max_size) {
                    frame.error = "answer of " + std::to_string(size) + " bytes exceeds the limit";
                    return frame;
                }
                // A 5-byte payload is complete at 13 buffered bytes; if 20 have arrived, the other
                // 7 remain as the start of the next frame.
                if (received_.size() >= HEADER_SIZE + size) {
                    frame.status = HelperFrame::Status::frame;
                    frame.payload = received_.substr(HEADER_SIZE, size);
                    received_.erase(0, HEADER_SIZE + size);
                    return frame;
                }
            }
            if (!socket_.valid()) {
                frame.status = HelperFrame::Status::eof;
                return frame;
            }
            if (!wait_for(POLLIN, deadline)) {
                frame.status = HelperFrame::Status::timeout;
                return frame;
            }
            char buffer[65536];
            const ssize_t got = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0) {
                received_.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0) {
                // The helper ended: its stderr ends with it, and says why.
                drain_stderr(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
                frame.status = HelperFrame::Status::eof;
                return frame;
            } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                frame.error = errno_text(errno);
                // A reset connection also means that the helper is gone, so it is reported as eof,
                // with the error text kept.
                if (errno == ECONNRESET) {
                    drain_stderr(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
                    frame.status = HelperFrame::Status::eof;
                }
                return frame;
            }
        }
    }

    std::string last_stderr_line() override {
        drain_stderr(std::chrono::steady_clock::now());
        // For "a\nb\n" the trailing line end is dropped first, then the text after the last
        // remaining one is "b". Without that step the answer would be empty.
        std::string_view tail = stderr_tail_;
        while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.remove_suffix(1);
        const auto line_start = tail.rfind('\n');
        return std::string(line_start == std::string_view::npos ? tail : tail.substr(line_start + 1));
    }

    void kill_and_reap() override {
        socket_.reset();
        // After reaping pid_ is -1, and kill(-1) would signal every process the user may signal.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        reap(true);
    }

    void close_and_reap(std::chrono::milliseconds wait) override {
        socket_.reset();
        if (pid_ <= 0) return;
        // The stderr pipe closes when the helper ends: wait on it, not on a timer.
        drain_stderr(std::chrono::steady_clock::now() + wait);
        // The helper may have closed stderr without having ended, or the wait may have run out;
        // either way it is killed.
        if (!reap(false)) kill_and_reap();
        stderr_.reset();
    }

    long long pid() const override { return pid_; }

private:
    // Waits for `events` on the socket while keeping the stderr pipe drained;
    // false when the deadline passed first.
    bool wait_for(short events, std::chrono::steady_clock::time_point deadline) {
        while (true) {
            // Built anew on each pass, because read_stderr may have closed the pipe; the time left
            // is also recomputed, so steady stderr output cannot stretch the deadline.
            pollfd fds[2] = {{socket_.get(), events, 0}, {stderr_.get(), POLLIN, 0}};
            const nfds_t count = stderr_.valid() ? 2 : 1;
            const int ready = ::poll(fds, count, milliseconds_until(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            // A helper blocked on a full stderr pipe would never get to its answer.
            if (count == 2 && fds[1].revents != 0) read_stderr();
            // Hang-up and error flags count as ready too; the following send or recv then finds
            // out the reason.
            if (fds[0].revents != 0) return true;
        }
    }

    // False at the pipe's EOF (or error).
    bool read_stderr() {
        char buffer[4096];
        const ssize_t got = ::read(stderr_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) return true;
        if (got <= 0) {
            stderr_.reset();
            return false;
        }
        stderr_tail_.append(buffer, static_cast<std::size_t>(got));
        // Only the end is kept, so a last line longer than STDERR_TAIL loses its beginning.
        if (stderr_tail_.size() > STDERR_TAIL) stderr_tail_.erase(0, stderr_tail_.size() - STDERR_TAIL);
        return true;
    }

    // Reads stderr until its EOF or the deadline (a deadline now only takes
    // what is already there).
    void drain_stderr(std::chrono::steady_clock::time_point deadline) {
        while (stderr_.valid()) {
            pollfd fd{stderr_.get(), POLLIN, 0};
            const int ready = ::poll(&fd, 1, milliseconds_until(deadline));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || !read_stderr()) return;
        }
    }

    // False only when `block` is false and the helper still runs. Reaping once matters, as the
    // system may give the id to another process afterwards.
    bool reap(bool block) {
        int status = 0;
        while (true) {
            const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, block ? 0 : WNOHANG);
            if (done < 0 && errno == EINTR) continue;
            if (done == 0) return false;
            pid_ = -1;  // reaped, or not ours to reap (ECHILD)
            return true;
        }
    }

    long long pid_;
    UniqueFd socket_;
    UniqueFd stderr_;
    std::string received_;
    std::string stderr_tail_;
};

class LinuxHelperEndpoint final : public HelperEndpoint {
public:
    explicit LinuxHelperEndpoint(int fd) : fd_(fd) {}

    bool receive(std::string& payload) override {
        char header[HEADER_SIZE];
        if (!read_exactly(header, HEADER_SIZE)) return false;
        const std::uint64_t size = size_from(std::string_view(header, HEADER_SIZE));
        // Checked before resize(), so a corrupt length does not lead to a huge allocation.
        if (size > MAX_REQUEST) return false;
        payload.resize(static_cast<std::size_t>(size));
        // An empty payload reads nothing and succeeds; EOF inside a frame is a failure.
        return read_exactly(payload.data(), payload.size());
    }

    bool send(std::string_view payload) override {
        const std::string header = header_for(payload.size());
        return write_all(header) && write_all(payload);
    }

private:
    bool read_exactly(char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(fd_.get(), data, size);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            data += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    bool write_all(std::string_view data) {
        while (!data.empty()) {
            // send() works on sockets only, so the descriptor taken from stdin must be one; it is
            // used for MSG_NOSIGNAL.
            const ssize_t sent = ::send(fd_.get(), data.data(), data.size(), MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            if (sent <= 0) return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<HelperChannel> HelperChannel::start(const std::vector<std::string>& argv) {
    SpawnOptions options;
    options.socket_pair_stdio = true;
    options.capture_stderr = true;
    options.new_process_group = true;
    options.close_other_descriptors = true;
    const SpawnedChild child = spawn(argv, options);
    return std::make_unique<LinuxHelperChannel>(child);
}

std::unique_ptr<HelperEndpoint> take_helper_endpoint() {
    // The lowest number allowed is 3, so the copy cannot land on a standard stream that happens to
    // be closed, and the dup2 calls below cannot overwrite it.
    const int channel = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (channel < 0) throw std::system_error(errno, std::generic_category(), "fcntl");
    UniqueFd owned(channel);
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        throw std::system_error(errno, std::generic_category(), "dup2");
    // Replaces the channel on stdin, so a library reading stdin does not take bytes of a frame.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    return std::make_unique<LinuxHelperEndpoint>(owned.release());
}

void kill_process(long long pid) {
    // Zero and negative ids would address process groups instead of one process.
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool process_alive(long long pid) {
    // Signal 0 delivers nothing and only checks that the process can be signalled.
    if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may contain ")" itself, so the last one counts:
    // in "42 (a) b) Z" it is at 8 and the state at 10. An unreadable stat leaves the answer of
    // kill().
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

}  // namespace vardant::platform
