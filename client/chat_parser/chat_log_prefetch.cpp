/*
 * Supplies parsed chat lines in file order, either one at a time on the caller's thread or in
 * batches filled by a second thread. In the threaded case filled batches pass through ready_ and
 * handled line lists come back through spare_, both under mutex_, with changed_ waking whichever
 * side waits. The reader, parser and line counter belong to the filling side and need no lock.
 * Failures travel as exception pointers inside lines and batches, so they surface at their place
 * in the file.
 */
#include "client/chat_parser/chat_log_prefetch.h"

#include <utility>

namespace vardant::chat {

ChatLogLineSource::ChatLogLineSource(const ChatLogFile& file, int64_t line_start,
                                     std::optional<int64_t> overlong_scanned_to, int64_t first_number,
                                     bool ahead)
    : reader_(file, line_start, overlong_scanned_to), next_number_(first_number), ahead_(ahead) {
    // Started in the body, when every member the thread uses has been built.
    if (ahead_) thread_ = start_thread("chat-read-ahead", [this] { read_ahead(); });
}

ChatLogLineSource::~ChatLogLineSource() {
    if (!thread_.valid()) return;
    {
        // Set under the lock, or the thread could test stop_, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// With 1000 lines left and a limit of 512, the first batch holds 512 lines and the second 488 with
// `last` set. With exactly 512 left, the second batch is empty and `last`.
void ChatLogLineSource::fill(Batch& batch, size_t limit) {
    ChatLogLine line;
    try {
        while (batch.lines.size() < limit) {
            if (!reader_.next(line)) {
                batch.last = true;
                break;
            }
            SplitLine& split = batch.lines.emplace_back();
            split.end = line.end;
            split.overlong = line.overlong;
            split.length = line.length;
            // Overlong lines use up a number too, so numbers keep matching the lines of the file.
            const int64_t number = next_number_++;
            if (line.overlong) continue;
            try {
                // The parser repairs bytes that are not UTF-8 itself.
                split.parsed = parser_.parse(line.bytes, number);
            } catch (...) {
                split.failure = std::current_exception();
            }
        }
    } catch (...) {
        // Reading the file failed: the lines before it still count.
        batch.failure = std::current_exception();
        batch.last = true;
    }
    // Copied into the batch because the thread may have read further by the time the caller gets
    // here.
    batch.seen_end = reader_.seen_end();
    batch.overlong_scanned_to = reader_.overlong_scanned_to();
}

void ChatLogLineSource::read_ahead() {
    try {
        read_batches();
    } catch (...) {
        // Out of memory, most likely: the reader hears of it where the next
        // batch would have been.
        std::lock_guard lock(mutex_);
        thread_failure_ = std::current_exception();
        thread_done_ = true;
        changed_.notify_all();
    }
}

void ChatLogLineSource::read_batches() {
    for (;;) {
        Batch batch;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                batch.lines = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        // The lines' text was taken on this thread: it is given back here too.
        batch.lines.clear();
        batch.lines.reserve(kBatchLines);
        fill(batch, kBatchLines);
        // Kept aside, since the batch is moved away before this is tested.
        const bool last = batch.last;
        std::unique_lock lock(mutex_);
        // The batch is filled before the wait, so up to 8 can be queued with a ninth in hand: 9 *
        // 512 = 4608 lines.
        changed_.wait(lock, [this] { return stop_ || ready_.size() < kBatchesAhead; });
        if (stop_) return;
        ready_.push_back(std::move(batch));
        changed_.notify_all();
        if (last) return;
    }
}

bool ChatLogLineSource::next(const SplitLine*& line) {
    for (;;) {
        if (next_index_ < current_.lines.size()) {
            line = &current_.lines[next_index_++];
            return true;
        }
        if (current_.last) {
            seen_end_ = current_.seen_end;
            overlong_scanned_to_ = current_.overlong_scanned_to;
            // The exchange clears the failure, so it is raised once and a further call returns
            // false.
            if (current_.failure) std::rethrow_exception(std::exchange(current_.failure, nullptr));
            return false;
        }
        next_index_ = 0;
        if (!ahead_) {
            // One line at a time: a live read hands each line on as soon as it is read.
            current_.lines.clear();
            fill(current_, 1);
            continue;
        }
        std::unique_lock lock(mutex_);
        if (spare_.size() < kBatchesAhead) spare_.push_back(std::move(current_.lines));
        // Batches queued before the thread failed are handed out first; the failure counts only
        // once ready_ is empty.
        changed_.wait(lock, [this] { return !ready_.empty() || thread_done_; });
        if (ready_.empty()) {
            current_.last = true;
            current_.failure = thread_failure_;
            // The reader may be used here because the thread has finished with it once
            // thread_done_ is set.
            current_.seen_end = reader_.seen_end();
            current_.overlong_scanned_to = reader_.overlong_scanned_to();
            continue;
        }
        current_ = std::move(ready_.front());
        ready_.pop_front();
        changed_.notify_all();
    }
}

}  // namespace vardant::chat
