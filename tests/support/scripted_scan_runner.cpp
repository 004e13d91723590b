/*
 * Plays back one scripted step per run and records what its caller did. Runs, pauses and the two
 * stop flags share one mutex, and a single condition variable wakes whatever waits for a stop. A
 * stop request stays set until clear_stop_request, so later waits return at once until then.
 */
#include "tests/support/scripted_scan_runner.h"

#include <stdexcept>

namespace vardant::test {

ScriptedScanRunner::Step ScriptedScanRunner::found(int total_found, int total_expected) {
    return Step{Step::Kind::found, ScanTotals{total_found, total_expected}, {}};
}

ScriptedScanRunner::Step ScriptedScanRunner::not_found() { return Step{Step::Kind::not_found, {}, {}}; }

ScriptedScanRunner::Step ScriptedScanRunner::fail(std::string failure) {
    return Step{Step::Kind::fail, {}, std::move(failure)};
}

ScriptedScanRunner::ScriptedScanRunner(std::vector<Step> script, std::shared_ptr<Journal> journal,
                                       std::string label)
    : script_(std::move(script)), journal_(std::move(journal)), label_(std::move(label)) {
    journal_->add(label_ + ".create");
}

void ScriptedScanRunner::clear_stop_request() {
    std::lock_guard lock(mutex_);
    // shut_down_ is left alone: a stopped runner still reports being shut down after this.
    stop_requested_ = false;
}

std::optional<ScanTotals> ScriptedScanRunner::run_continuous() {
    journal_->add(label_ + ".run");
    std::unique_lock lock(mutex_);
    // Counted before the script is checked, so runs() includes a run that is still waiting. With
    // two steps, the third run is the first to wait.
    const size_t index = static_cast<size_t>(runs_++);
    if (index >= script_.size()) {
        stop_requested_changed_.wait(lock, [&] { return stop_requested_; });
        return std::nullopt;
    }
    const Step step = script_[index];
    switch (step.kind) {
        case Step::Kind::found:
            return step.totals;
        case Step::Kind::not_found:
            return std::nullopt;
        case Step::Kind::fail:
            break;
    }
    // Only a fail step gets here; unwinding releases the lock.
    throw std::runtime_error(step.failure);
}

bool ScriptedScanRunner::wait_for_stop_request(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Records the timeout asked for, even when a pending stop request ends the wait early.
    pauses_.push_back(timeout);
    return stop_requested_changed_.wait_for(lock, timeout, [&] { return stop_requested_; });
}

bool ScriptedScanRunner::is_shut_down() const {
    std::lock_guard lock(mutex_);
    return shut_down_;
}

void ScriptedScanRunner::stop() {
    journal_->add(label_ + ".stop");
    {
        std::lock_guard lock(mutex_);
        // Both flags change under one lock, so a woken waiter also sees the shutdown.
        shut_down_ = true;
        stop_requested_ = true;
    }
    stop_requested_changed_.notify_all();
}

void ScriptedScanRunner::request_stop() {
    {
        std::lock_guard lock(mutex_);
        stop_requested_ = true;
    }
    stop_requested_changed_.notify_all();
}

int ScriptedScanRunner::runs() const {
    std::lock_guard lock(mutex_);
    return runs_;
}

std::vector<std::chrono::milliseconds> ScriptedScanRunner::pauses() const {
    std::lock_guard lock(mutex_);
    return pauses_;
}

}  // namespace vardant::test
