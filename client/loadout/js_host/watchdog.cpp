/*
 * Keeps one thread asleep until a deadline is armed or the object ends; it calls stop_ at most
 * once per arm(), and disarm() reports whether it did.
 */
#include "client/loadout/js_host/watchdog.h"

namespace vardant::loadout {

// thread_ is the last member, so the others exist before run() touches them.
Watchdog::Watchdog(std::function<void()> stop) : stop_(std::move(stop)), thread_([this] { run(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void Watchdog::arm(std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + limit;
        fired_ = false;
    }
    changed_.notify_all();
}

bool Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    deadline_.reset();
    return fired_;
}

void Watchdog::run() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        if (!deadline_) {
            changed_.wait(lock);
            continue;
        }
        const auto deadline = *deadline_;
        changed_.wait_until(lock, deadline);
        // The wait also ends on a new arm(), at the end or for no reason; only the deadline waited
        // for, still armed and now past, fires.
        if (deadline_ == deadline && std::chrono::steady_clock::now() >= deadline) {
            deadline_.reset();
            fired_ = true;
            // Under the lock: disarm() cannot return "not fired" after a stop.
            stop_();
        }
    }
}

}  // namespace vardant::loadout
