/*
 * Turns SIGINT and SIGTERM into a counter and a readable pipe, so ordinary code can wait for a
 * stop request. The handler adds to the counter, ends the process if a set threshold is reached,
 * and otherwise writes a byte that wakes wait. The state is at file scope because a signal handler
 * receives no object. install must run first, as it creates the pipe and registers the handler.
 */
#include "client/platform/stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vardant::platform {
namespace {

std::atomic<int> arrivals{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");
// 0: no threshold. Read by the handler, so both are lock-free atomics.
std::atomic<int> exit_threshold{0};
std::atomic<int> exit_status{1};
int pipe_read = -1;
int pipe_write = -1;

void on_stop_signal(int) {
    // The handler can interrupt code between a failed call and its look at errno, so the value is
    // put back at the end.
    const int saved_errno = errno;
    const int total = arrivals.fetch_add(1) + 1;
    const int threshold = exit_threshold.load();
    // _exit may be called from a signal handler; exit may not, as it runs cleanup code that could
    // be caught half way.
    if (threshold > 0 && total >= threshold) ::_exit(exit_status.load());
    const char byte = 1;
    // Non-blocking: with the pipe full, a wake-up is already pending.
    [[maybe_unused]] const auto written = ::write(pipe_write, &byte, 1);
    errno = saved_errno;
}

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

StopSignal::StopSignal() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fail("stop signal pipe");
    // Both ends are stored before sigaction, because the handler may run as soon as it is
    // registered.
    pipe_read = fds[0];
    pipe_write = fds[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0 || ::sigaction(SIGTERM, &action, nullptr) != 0) {
        fail("stop signal handler");
    }
}

StopSignal& StopSignal::install() {
    // Created once and deliberately not deleted, so the pipe stays open for signals that arrive
    // while the process shuts down.
    static StopSignal* const instance = new StopSignal;
    return *instance;
}

int StopSignal::count() const { return arrivals.load(); }

bool StopSignal::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        char byte;
        // Reading comes first, so a signal that is already pending is seen even with a timeout of
        // 0. Each true return uses up one byte.
        if (::read(pipe_read, &byte, 1) == 1) return true;
        // Rounded up: with 0.4 ms left poll waits 1 ms, where rounding down would report the
        // timeout too early.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{pipe_read, POLLIN, 0};
        // EINTR (a signal, perhaps ours) just goes round again.
        ::poll(&watched, 1, static_cast<int>(std::min<long long>(left.count(), 1000 * 60 * 60)));
    }
}

int StopSignal::read_fd() const { return pipe_read; }

// Calls the handler directly, so the counter, the pipe and a set threshold act as for a real
// signal, the exit included.
void StopSignal::raise_for_tests() { on_stop_signal(SIGTERM); }

void StopSignal::exit_on_arrival(int total, int status) {
    // The status first: the handler may fire between the two stores.
    exit_status.store(status);
    // The total counts from the start of the process: after one arrival, 2 means the next one
    // exits. Values below 1 are raised to 1, since 0 would switch the threshold off.
    exit_threshold.store(std::max(total, 1));
}

void StopSignal::clear_exit_on_arrival() { exit_threshold.store(0); }

}  // namespace vardant::platform
