/*
 * Implements a worker that writes each call to the shared journal before acting out its scripted
 * behaviour, so a call that throws or blocks still leaves its entry. A stop() told to block waits
 * on a condition variable until another thread calls release().
 */
#include "tests/support/fake_workers.h"

#include <algorithm>
#include <stdexcept>

namespace vardant::test {

std::shared_ptr<FakeWorker> FakeWorker::create(std::string label, std::shared_ptr<Journal> journal,
                                               FakeBehaviour behaviour) {
    journal->add(label + ".create");
    if (behaviour.throw_on_create) throw std::runtime_error("boom");
    return std::make_shared<FakeWorker>(std::move(label), std::move(journal), behaviour);
}

FakeWorker::FakeWorker(std::string label, std::shared_ptr<Journal> journal, FakeBehaviour behaviour)
    : label_(std::move(label)), journal_(std::move(journal)), behaviour_(behaviour) {}

void FakeWorker::start() {
    journal_->add(label_ + ".start");
    if (behaviour_.throw_on_start) throw std::runtime_error("boom");
}

void FakeWorker::stop() {
    journal_->add(label_ + ".stop");
    // Runs before the mutex is taken, so the callback may itself call release() without deadlock.
    if (behaviour_.on_stop) behaviour_.on_stop();
    if (behaviour_.block_in_stop) {
        std::unique_lock lock(mutex_);
        released_changed_.wait(lock, [&] { return released_; });
    }
    if (behaviour_.throw_on_stop) throw std::runtime_error("boom");
}

std::optional<std::string> FakeWorker::parse_file() {
    journal_->add(label_ + ".parse_file");
    return behaviour_.parse_failure;
}

void FakeWorker::release() {
    {
        std::lock_guard lock(mutex_);
        // Never reset: a release() that comes before stop() is not lost, and later stops pass
        // straight through.
        released_ = true;
    }
    released_changed_.notify_all();
}

}  // namespace vardant::test
