#pragma once
// A helper process that answers requests over a private socket: the program
// starts it, sends length-prefixed frames and receives answers by a deadline;
// the helper takes its end with take_helper_endpoint() at the start of main.
//
// The helper runs in a process group of its own (the terminal's Ctrl+C reaches
// only the program) with every other descriptor closed, so no other child
// keeps the channel open: when the program goes, however it goes, the helper
// reads EOF and ends. Its stderr is collected to report why it ended.
//
// Threading: a channel is used by one thread at a time (its owner serialises).
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardant::platform {

struct HelperFrame {
    enum class Status { frame, timeout, eof, error };
    Status status = Status::error;
    std::string payload;  // the frame's bytes (Status::frame)
    std::string error;    // what went wrong (Status::error)
};

class HelperChannel {
public:
    // Starts argv[0] (a path) with the channel on its stdin and stdout. Throws
    // std::system_error when it cannot be started.
    static std::unique_ptr<HelperChannel> start(const std::vector<std::string>& argv);

    // Closes the channel, waits up to `close_wait` for the helper to end on
    // its EOF, then kills and reaps it.
    virtual ~HelperChannel() = default;

    // Sends one frame by `deadline` (a helper that does not read cannot hold
    // the sender forever). A helper that has gone is an error (EPIPE), never a
    // signal. Answers false and fills `error` on failure.
    virtual bool send(std::string_view payload, std::chrono::steady_clock::time_point deadline,
                      std::string& error) = 0;
    // The next frame, or why none came by `deadline`. A frame longer than
    // `max_size` is an error (the rest of the stream is then unusable).
    virtual HelperFrame receive(std::chrono::steady_clock::time_point deadline, std::size_t max_size) = 0;
    // The helper's last complete (or trailing) stderr line read so far.
    virtual std::string last_stderr_line() = 0;
    // SIGKILL, then reap. Idempotent.
    virtual void kill_and_reap() = 0;
    // Closes the program's end, gives the helper `wait` to end by itself,
    // then kills and reaps it.
    virtual void close_and_reap(std::chrono::milliseconds wait) = 0;
    // The helper's process id; -1 once reaped.
    virtual long long pid() const = 0;
};

// The helper's side, taken once at the start of its main: the protocol moves
// off stdout, and stdout then points at stderr, so stray writes of a library
// never corrupt a frame.
class HelperEndpoint {
public:
    virtual ~HelperEndpoint() = default;
    // The next frame; false on EOF or any error (the helper then ends).
    virtual bool receive(std::string& payload) = 0;
    virtual bool send(std::string_view payload) = 0;
};

std::unique_ptr<HelperEndpoint> take_helper_endpoint();

// Sends SIGKILL to a process (tests that kill a helper between requests).
void kill_process(long long pid);
// Whether the process still exists and is not a zombie; a reaped id answers false.
bool process_alive(long long pid);

}  // namespace vardant::platform
