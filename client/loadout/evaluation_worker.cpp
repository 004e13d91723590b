#include "client/loadout/evaluation_worker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "client/core/thread.h"

namespace vardant::loadout {
namespace {

// What a request without lists is evaluated with. Made at start-up: a local
// static made on the worker's thread would be destroyed at exit by another.
const LoadoutEntities no_entities;

}  // namespace

struct EvaluationWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::pair<Request, std::uint64_t>> mailbox;
    bool owner_gone = false;
    // From taking a request until the thread waits again.
    bool busy = false;
    // Read and written on the worker's thread only.
    std::shared_ptr<LoadoutEvaluator> evaluator;
    std::function<void(Answer)> deliver;

    // The worker's thread: waits for a request, answers it, until the owner is gone.
    void run() {
        for (;;) {
            std::unique_lock lock(mutex);
            busy = false;
            wake.wait(lock, [&] { return owner_gone || mailbox.has_value(); });
            if (owner_gone) return;
            auto [request, generation] = std::move(*mailbox);
            mailbox.reset();
            busy = true;
            lock.unlock();

            Answer answer;
            answer.generation = generation;
            if (!evaluator) {
                try {
                    if (!request.make_evaluator) throw std::runtime_error("no calculator");
                    evaluator = request.make_evaluator();
                    if (!evaluator) throw std::runtime_error("no calculator");
                } catch (const std::exception& failure) {
                    answer.setup_failure = failure.what();
                } catch (...) {
                    answer.setup_failure = "no calculator";
                }
            }
            if (evaluator) {
                const LoadoutEntities& entities = request.entities ? *request.entities : no_entities;
                for (const Json& record : request.records) {
                    try {
                        answer.evaluations.push_back(evaluator->evaluate_reporting(record, entities));
                    } catch (const std::exception& failure) {
                        answer.evaluations.push_back({{}, failure.what()});
                    }
                }
            }
            {
                // A newer request waits: this answer is stale already.
                const std::lock_guard stale(mutex);
                if (mailbox || owner_gone) continue;
            }
            deliver(std::move(answer));
        }
    }
};

EvaluationWorker::EvaluationWorker(std::string thread_name, std::function<void(Answer)> deliver,
                                   std::shared_ptr<LoadoutEvaluator> evaluator)
    : state_(std::make_shared<State>()) {
    state_->evaluator = std::move(evaluator);
    state_->deliver = std::move(deliver);
    thread_ = start_thread(
        std::move(thread_name), [state = state_] { state->run(); }, true);
}

EvaluationWorker::~EvaluationWorker() {
    bool busy = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->owner_gone = true;
        state_->mailbox.reset();
        busy = state_->busy;
    }
    state_->wake.notify_all();
    // An idle thread ends at once: wait for it, so that nothing of it
    // outlives its owner. A busy one ends after its evaluation, on its own.
    if (!busy) thread_.join();
}

std::uint64_t EvaluationWorker::submit(Request request) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->mailbox.emplace(std::move(request), ++generation_);
    }
    state_->wake.notify_one();
    return generation_;
}

}  // namespace vardant::loadout
