#pragma once
// Loadout evaluations off the caller's thread: one daemon thread per worker
// evaluates one request at a time, always the newest one submitted; a request
// that a newer one replaced before it ran is dropped, and an answer that a
// newer request made stale is not delivered. The thread makes the calculator
// too, at its first request, so neither a slow script load nor a slow
// evaluation ever holds the submitting thread.
//
// The worker's state (the calculator included) lives until its thread ends:
// destroying the worker never waits for a running evaluation, and the thread
// ends right after it; an idle thread is waited for, which takes no time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/core/json.h"
#include "client/core/thread.h"
#include "client/loadout/loadout_calculator.h"

namespace vardant::loadout {

class EvaluationWorker {
public:
    // Makes the calculator on the worker's thread; what it throws is the
    // answer's `setup_failure`, and the next request tries again.
    using Factory = std::function<std::shared_ptr<LoadoutEvaluator>()>;

    struct Request {
        // Evaluated in this order, each with `entities` (none: empty lists).
        std::vector<Json> records;
        std::shared_ptr<const LoadoutEntities> entities;
        // Used only while the worker has no calculator.
        Factory make_evaluator;
    };

    struct Answer {
        std::uint64_t generation = 0;
        // Why no calculator could be made; then `evaluations` is empty.
        std::optional<std::string> setup_failure;
        // One per record of the request.
        std::vector<LoadoutEvaluation> evaluations;
    };

    // `deliver` runs on the worker's thread with each answer that no newer
    // request has made stale; it must hand the answer on, not use it there.
    EvaluationWorker(std::string thread_name, std::function<void(Answer)> deliver,
                     std::shared_ptr<LoadoutEvaluator> evaluator = nullptr);
    ~EvaluationWorker();
    EvaluationWorker(const EvaluationWorker&) = delete;
    EvaluationWorker& operator=(const EvaluationWorker&) = delete;

    // Replaces any request still waiting; the generation its answer will carry.
    std::uint64_t submit(Request request);

    struct State;

private:
    std::shared_ptr<State> state_;
    ThreadHandle thread_;
    std::uint64_t generation_ = 0;
};

}  // namespace vardant::loadout
