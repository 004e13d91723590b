#pragma once
// A screen-reading orchestrator that answers its runs from a script. Once the
// script is used up, a run waits for a stop request and then finds nothing,
// as a real run waits for the Skills window.
#include "client/core/worker.h"
#include "tests/support/fake_workers.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vardant::test {

class ScriptedScanRunner : public ScanRunner {
public:
    struct Step {
        enum class Kind { found, not_found, fail } kind = Kind::not_found;
        ScanTotals totals;
        std::string failure;  // thrown as std::runtime_error
    };
    static Step found(int total_found, int total_expected);
    static Step not_found();
    static Step fail(std::string failure);

    // Journals "<label>.create", "<label>.run" and "<label>.stop".
    explicit ScriptedScanRunner(std::vector<Step> script,
                                std::shared_ptr<Journal> journal = std::make_shared<Journal>(),
                                std::string label = "ocr");

    void clear_stop_request() override;
    std::optional<ScanTotals> run_continuous() override;
    bool wait_for_stop_request(std::chrono::milliseconds timeout) override;
    bool is_shut_down() const override;
    void stop() override;
    std::string class_name() const override { return "ScriptedScanRunner"; }

    // A stop request without shutting down, as a cancel from the scan overlays.
    void request_stop();
    int runs() const;
    // The timeouts of the waits on the stop request, in order.
    std::vector<std::chrono::milliseconds> pauses() const;

private:
    std::vector<Step> script_;
    std::shared_ptr<Journal> journal_;
    std::string label_;
    mutable std::mutex mutex_;
    std::condition_variable stop_requested_changed_;
    bool stop_requested_ = false;
    bool shut_down_ = false;
    int runs_ = 0;
    std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace vardant::test
