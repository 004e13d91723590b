/*
 * Starts named threads and tracks them in one process-wide registry, whose lock guards the running
 * list and each state's finished flag. start_thread lists a state, then launches run, which calls
 * the body, hands an escaping exception to the hook and reports the end through finish. The timed
 * join and the non-daemon wait sleep on the registry's condition until then. Handle, registry and
 * thread share the state, so dropping the handle does not take it from the thread. StopRequest has
 * a lock of its own, and WorkerThread joins both parts into a worker that can be restarted.
 */
#include "client/core/thread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "client/core/failure_text.h"
#include "client/platform/process.h"

namespace vardant {

struct ThreadHandle::State {
    State(std::string thread_name, bool is_daemon) : name(std::move(thread_name)), daemon(is_daemon) {}

    const std::string name;
    const bool daemon;
    std::thread thread;  // touched only by the handle's owner
    // Guarded by the registry's lock; the registry's condition signals a change.
    bool finished = false;
};

namespace {

using State = ThreadHandle::State;

// Never destroyed: daemon threads may still end while the process exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::list<std::shared_ptr<State>> running;  // in start order
    std::shared_ptr<State> main;
    std::thread::id main_id;
};

Registry& registry() {
    static Registry* const instance = new Registry;
    return *instance;
}

// Null on a thread that neither run nor register_main_thread has set up. The raw pointer holds
// while the body runs, because the thread's own lambda, or the registry for the main thread, owns
// the state.
thread_local State* current = nullptr;

void print_failure(const std::string& thread_name) noexcept {
    try {
        std::fprintf(stderr, "Exception in thread %s: %s\n", thread_name.c_str(),
                     current_failure_text().c_str());
    } catch (...) {
    }
}

std::atomic<ThreadFailureHook> failure_hook{print_failure};

void add(const std::shared_ptr<State>& state) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.running.push_back(state);
}

void finish(const std::shared_ptr<State>& state) {
    Registry& r = registry();
    {
        // The flag and the list change under one lock, so a waiter cannot see a finished thread
        // still listed. The list compares pointers, so another thread of the same name stays in
        // it.
        std::lock_guard lock(r.mutex);
        state->finished = true;
        r.running.remove(state);
    }
    r.changed.notify_all();
}

void run(const std::shared_ptr<State>& state, const std::function<void()>& fn) {
    current = state.get();
    platform::set_current_thread_name(state->name);
    try {
        fn();
    } catch (...) {
        // The hook is loaded at the moment of failure, so one installed after the thread started
        // still applies. It runs before finish, so the thread counts as alive until the hook
        // returns.
        failure_hook.load()(state->name);
    }
    finish(state);
}

}  // namespace

ThreadHandle start_thread(std::string name, std::function<void()> fn, bool daemon) {
    if (!fn) throw std::invalid_argument("start_thread: empty function for " + name);
    auto state = std::make_shared<State>(std::move(name), daemon);
    // Registered before it runs, so it is already listed and waited for.
    add(state);
    try {
        state->thread = std::thread([state, fn = std::move(fn)] { run(state, fn); });
    } catch (...) {
        // No thread exists to call finish, so the entry is taken out here; a non-daemon one would
        // otherwise block wait_for_non_daemon_threads for good.
        finish(state);
        throw;
    }
    return ThreadHandle(std::move(state));
}

ThreadHandle::ThreadHandle(ThreadHandle&&) noexcept = default;

ThreadHandle& ThreadHandle::operator=(ThreadHandle&& other) noexcept {
    if (this != &other) {
        // The state owns the std::thread, and destroying one that is still joinable terminates the
        // process. Detaching first lets the last reference go at any time, even from the thread
        // itself.
        if (state_ && state_->thread.joinable()) state_->thread.detach();
        state_ = std::move(other.state_);
    }
    return *this;
}

ThreadHandle::~ThreadHandle() {
    if (state_ && state_->thread.joinable()) state_->thread.detach();
}

bool ThreadHandle::alive() const {
    if (!state_) return false;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return !state_->finished;
}

void ThreadHandle::join() {
    if (state_ && state_->thread.joinable()) state_->thread.join();
}

bool ThreadHandle::join_for(std::chrono::milliseconds timeout) {
    if (!state_) return true;
    Registry& r = registry();
    {
        std::unique_lock lock(r.mutex);
        // The flag is tested before sleeping, so a zero timeout still succeeds for a thread that
        // has already finished.
        if (!r.changed.wait_for(lock, timeout, [&] { return state_->finished; })) return false;
    }
    // The body has returned; what is left is the thread's own exit.
    join();
    return true;
}

void set_thread_failure_hook(ThreadFailureHook hook) { failure_hook.store(hook ? hook : print_failure); }

void register_main_thread() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A repeated call keeps the first state but moves the main id to the latest caller. The state
    // is not put in the running list, so the non-daemon wait does not count it.
    if (!r.main) r.main = std::make_shared<State>("MainThread", false);
    r.main_id = std::this_thread::get_id();
    current = r.main.get();
}

std::vector<ThreadInfo> active_threads() {
    std::vector<ThreadInfo> threads;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.main) threads.push_back({r.main->name, true, false});
        for (const auto& state : r.running) threads.push_back({state->name, true, state->daemon});
    }
    // A stable sort keeps equal names in the order they were added: main thread first, then by
    // start.
    std::stable_sort(threads.begin(), threads.end(),
                     [](const ThreadInfo& a, const ThreadInfo& b) { return a.name < b.name; });
    return threads;
}

std::string current_thread_name() { return current ? current->name : std::string(); }

bool is_main_thread() {
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        if (r.main) return r.main_id == std::this_thread::get_id();
    }
    // Before registration, the main thread is the one the process started with.
    return platform::is_initial_thread();
}

void wait_for_non_daemon_threads() {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // The caller's own state is skipped, or a non-daemon caller would wait for itself. The list is
    // read anew at each wake-up, so threads started during the wait are waited for too.
    r.changed.wait(lock, [&r] {
        return std::none_of(r.running.begin(), r.running.end(),
                            [](const auto& state) { return !state->daemon && state.get() != current; });
    });
}

void StopRequest::request(bool final) {
    {
        std::lock_guard lock(mutex_);
        requested_ = true;
        // Once true it stays true: request(false) after request(true) is still final.
        final_ = final_ || final;
    }
    changed_.notify_all();
}

void StopRequest::clear() {
    std::lock_guard lock(mutex_);
    // A final request outlives the run it ended: a loop that tested the flag
    // just before must still end its next run at once.
    if (!final_) requested_ = false;
}

bool StopRequest::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

bool StopRequest::is_final() const {
    std::lock_guard lock(mutex_);
    return final_;
}

bool StopRequest::wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return requested_; });
}

bool StopRequest::wait_for(std::chrono::milliseconds timeout, const std::function<bool()>& woken) {
    std::unique_lock lock(mutex_);
    // The wait's own result is dropped, since it would also be true when only `woken` held.
    // `woken` runs with the lock held and must not call back into this object, whose mutex is not
    // recursive.
    changed_.wait_for(lock, timeout, [&] { return requested_ || woken(); });
    return requested_;
}

void StopRequest::notify(const std::function<void()>& change) {
    {
        std::lock_guard lock(mutex_);
        // The lock is held here too, so `change` must not call this object's methods.
        change();
    }
    changed_.notify_all();
}

bool WorkerThread::start(std::string name, StopRequest& stop, std::function<void()> body) {
    std::lock_guard lock(mutex_);
    // Tested before the stop request is cleared; the other order would take back a request that
    // the running thread has yet to see.
    if (handle_.valid() && handle_.alive()) return false;
    stop.clear();
    handle_ = start_thread(std::move(name), std::move(body), true);
    return true;
}

bool WorkerThread::join_for(std::chrono::milliseconds timeout) {
    // Held for the whole wait, so a start() on another thread blocks until this returns and cannot
    // replace the handle during the join.
    std::lock_guard lock(mutex_);
    return !handle_.valid() || handle_.join_for(timeout);
}

}  // namespace vardant
