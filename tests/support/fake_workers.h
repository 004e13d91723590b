#pragma once
// Stand-ins for the background workers: each writes what happens to it into a
// journal shared by all fakes of a test, so tests can check the order.
#include "client/core/worker.h"
#include "tests/support/journal.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vardant::test {

struct FakeBehaviour {
    bool throw_on_create = false;
    bool throw_on_start = false;
    bool throw_on_stop = false;
    // stop() waits until release() (tests of the shutdown limit never release).
    bool block_in_stop = false;
    // Runs at the start of stop(), e.g. to note what else was already stopped.
    std::function<void()> on_stop;
    // What parse_file() answers.
    std::optional<std::string> parse_failure;
};

// A worker of every kind; failures throw std::runtime_error("boom").
class FakeWorker : public ChatWatcherWorker {
public:
    // Journals "<label>.create" and builds the worker, or throws.
    static std::shared_ptr<FakeWorker> create(std::string label, std::shared_ptr<Journal> journal,
                                              FakeBehaviour behaviour = {});
    FakeWorker(std::string label, std::shared_ptr<Journal> journal, FakeBehaviour behaviour);

    void start() override;
    void stop() override;
    std::optional<std::string> parse_file() override;
    std::string class_name() const override { return "FakeWorker"; }

    void release();

private:
    std::string label_;
    std::shared_ptr<Journal> journal_;
    FakeBehaviour behaviour_;
    std::mutex mutex_;
    std::condition_variable released_changed_;
    bool released_ = false;
};

}  // namespace vardant::test
