#pragma once
// One-shot background jobs that run one at a time in the order they were
// asked for, each on a named daemon thread of its own.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/thread.h"

namespace vardant::chat {

class OrderedJobs {
public:
    OrderedJobs() = default;
    // Joins every job thread.
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    // `job` begins once every job asked for earlier has returned.
    void run(std::string thread_name, std::function<void()> job);
    // Waits until every job has returned. Called from a job, it returns at
    // once: the later jobs wait for the calling one, which would wait for them.
    void join_all();
    bool on_job_thread() const;

private:
    void end_turn();

    std::mutex mutex_;
    std::condition_variable turn_;
    uint64_t asked_ = 0;
    uint64_t finished_ = 0;
    std::vector<ThreadHandle> threads_;
};

}  // namespace vardant::chat
