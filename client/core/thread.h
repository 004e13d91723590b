#pragma once
// The only way the program starts a thread. Every thread gets a name, is
// registered for crash reports, and has every exception it lets escape caught
// into the crash reporter: the thread ends, the process goes on.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vardant {

struct ThreadInfo {
    std::string name;
    bool alive = true;
    bool daemon = false;
};

class ThreadHandle {
public:
    ThreadHandle() = default;
    ThreadHandle(ThreadHandle&&) noexcept;
    ThreadHandle& operator=(ThreadHandle&&) noexcept;
    ~ThreadHandle();  // dropping a handle leaves the thread running

    bool valid() const { return state_ != nullptr; }
    bool alive() const;
    void join();
    // True when the thread ended within `timeout`.
    bool join_for(std::chrono::milliseconds timeout);

    struct State;

private:
    friend ThreadHandle start_thread(std::string name, std::function<void()> fn, bool daemon);
    explicit ThreadHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// A daemon thread does not keep exit_process waiting.
ThreadHandle start_thread(std::string name, std::function<void()> fn, bool daemon = false);

// Takes an exception that escaped a thread's function; called inside the
// catch block with the thread's name, and must not throw. The crash reporter
// sets itself here when it is installed (it already depends on this file);
// until then a one-line notice goes to stderr.
using ThreadFailureHook = void (*)(const std::string& thread_name) noexcept;
void set_thread_failure_hook(ThreadFailureHook hook);

// Registers the calling thread as "MainThread" (crash_handler::install does it).
void register_main_thread();
// Running registered threads, the main thread included, sorted by name.
std::vector<ThreadInfo> active_threads();
// Name of the calling thread; empty for threads we did not start.
std::string current_thread_name();
bool is_main_thread();
// Waits until every registered non-daemon thread other than the caller ended.
void wait_for_non_daemon_threads();

// The stop request a worker's thread waits on: a wait ends as soon as it is
// set. The worker's other reasons to wake share its lock (set through
// notify(), tested by wait_for's `woken`), so that no wake-up is lost between
// a test and the wait. Safe from any thread.
class StopRequest {
public:
    // Sets the request and wakes every wait. A final request stays set:
    // clear() no longer takes it back.
    void request(bool final = false);
    // Takes back a request that is not final, for the next run.
    void clear();
    bool requested() const;
    bool is_final() const;
    // Waits up to `timeout`, and not at all once stop is requested; true when it is.
    bool wait_for(std::chrono::milliseconds timeout);
    // Ends early also once `woken()` holds; it is tested under the lock.
    // True only when stop is requested.
    bool wait_for(std::chrono::milliseconds timeout, const std::function<bool()>& woken);
    // Runs `change` under the lock, then wakes every wait.
    void notify(const std::function<void()>& change);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;
    bool final_ = false;
};

// A worker's one thread (a daemon): started again only once the last one has
// ended. Safe from any thread.
class WorkerThread {
public:
    // Clears `stop` and starts `body` on a thread named `name`, unless the
    // last thread still runs; true when it started.
    bool start(std::string name, StopRequest& stop, std::function<void()> body);
    // True when no thread runs any more within `timeout` (also when none was started).
    bool join_for(std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    ThreadHandle handle_;
};

}  // namespace vardant
