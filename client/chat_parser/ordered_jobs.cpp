#include "client/chat_parser/ordered_jobs.h"

#include <algorithm>

namespace vardant::chat {
namespace {

thread_local const OrderedJobs* running_jobs = nullptr;

}  // namespace

OrderedJobs::~OrderedJobs() { join_all(); }

void OrderedJobs::run(std::string thread_name, std::function<void()> job) {
    std::lock_guard lock(mutex_);
    std::erase_if(threads_, [](const ThreadHandle& thread) { return !thread.alive(); });
    const uint64_t ticket = asked_;
    threads_.push_back(start_thread(
        std::move(thread_name),
        [this, ticket, job = std::move(job)] {
            {
                std::unique_lock wait(mutex_);
                turn_.wait(wait, [&] { return finished_ == ticket; });
            }
            // The next job's turn comes however this one ends (a failure goes on
            // to the crash reporter, as any thread's).
            struct TurnEnd {
                OrderedJobs* jobs;
                ~TurnEnd() { jobs->end_turn(); }
            } turn_end{this};
            running_jobs = this;
            job();
        },
        true));
    // Only now: a thread that could not be started must not hold up later jobs.
    ++asked_;
}

void OrderedJobs::join_all() {
    if (on_job_thread()) return;
    std::vector<ThreadHandle> threads;
    {
        std::lock_guard lock(mutex_);
        threads.swap(threads_);
    }
    for (auto& thread : threads) thread.join();
}

bool OrderedJobs::on_job_thread() const { return running_jobs == this; }

void OrderedJobs::end_turn() {
    running_jobs = nullptr;
    std::lock_guard lock(mutex_);
    ++finished_;
    turn_.notify_all();
}

}  // namespace vardant::chat
