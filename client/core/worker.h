#pragma once
// The background machinery as the run modes see it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardant {

class Worker {
public:
    virtual ~Worker() = default;
    virtual void stop() = 0;
    // The name in "Error stopping %s: %s".
    virtual std::string class_name() const = 0;
};

class StartableWorker : public Worker {
public:
    virtual void start() = 0;
};

// The chat-log watcher: started by the headless and windowed modes, or asked
// for one parse of the log's new part by the batch mode.
class ChatWatcherWorker : public StartableWorker {
public:
    // Nothing when it read to the end; else why it stopped.
    [[nodiscard]] virtual std::optional<std::string> parse_file() = 0;
};

struct ScanTotals {
    int total_found = 0;
    int total_expected = 0;
};

// The screen reader's orchestrator as the "ocr-scan" restart loop drives it.
class ScanRunner : public Worker {
public:
    virtual void clear_stop_request() = 0;
    // One continuous run; nothing when the Skills window was not found.
    virtual std::optional<ScanTotals> run_continuous() = 0;
    // Returns early when a stop is requested; true when one was.
    virtual bool wait_for_stop_request(std::chrono::milliseconds timeout) = 0;
    virtual bool is_shut_down() const = 0;
};

using WorkerList = std::vector<std::shared_ptr<Worker>>;

// Adds `more` at the end of `workers`.
inline void append(WorkerList& workers, const WorkerList& more) {
    workers.insert(workers.end(), more.begin(), more.end());
}

}  // namespace vardant
