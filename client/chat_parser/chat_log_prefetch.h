#pragma once
// The log's lines, split into their parts, in file order. For a long read
// (a catch-up, a batch parse) a thread of its own reads and splits the lines
// ahead while the caller handles the ones before; otherwise each line is read
// when asked for. Either way the caller sees the same lines, positions and
// failures at the same places.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

#include "client/chat_parser/chat_log_lines.h"
#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/line_parser.h"
#include "client/core/thread.h"

namespace vardant::chat {

struct SplitLine {
    int64_t end = 0;        // file position after the line end
    bool overlong = false;  // skipped whole, never split
    int64_t length = 0;     // bytes without the line end
    // The line's parts; empty when it is no chat line or is overlong.
    std::optional<ParsedLine> parsed;
    // What splitting the line raised, to be raised where the line is handled.
    std::exception_ptr failure;
};

class ChatLogLineSource {
public:
    // Reads from `line_start` as ChatLogLineReader does; `first_number` is the
    // number of the first line. With `ahead`, a thread reads on ahead.
    ChatLogLineSource(const ChatLogFile& file, int64_t line_start, std::optional<int64_t> overlong_scanned_to,
                      int64_t first_number, bool ahead);
    ~ChatLogLineSource();  // stops the thread and waits for it
    ChatLogLineSource(const ChatLogLineSource&) = delete;
    ChatLogLineSource& operator=(const ChatLogLineSource&) = delete;

    // The next complete line (valid until the next call); false at the end of
    // the data. A failure of reading the file is raised here, at the line it
    // would have been read at.
    bool next(const SplitLine*& line);

    // After next() gave false: as ChatLogLineReader's.
    int64_t seen_end() const { return seen_end_; }
    std::optional<int64_t> overlong_scanned_to() const { return overlong_scanned_to_; }

private:
    static constexpr size_t kBatchLines = 512;
    static constexpr size_t kBatchesAhead = 8;
    struct Batch {
        std::vector<SplitLine> lines;
        bool last = false;  // the end of the data or a failure follows
        std::exception_ptr failure;
        int64_t seen_end = 0;
        std::optional<int64_t> overlong_scanned_to;
    };
    // Fills `batch` with up to `limit` lines; on the thread when reading ahead.
    void fill(Batch& batch, size_t limit);
    void read_ahead();
    void read_batches();

    ChatLogLineReader reader_;
    LineParser parser_;
    int64_t next_number_;
    bool ahead_;

    Batch current_;
    size_t next_index_ = 0;
    int64_t seen_end_ = 0;
    std::optional<int64_t> overlong_scanned_to_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;  // guarded by mutex_
    // Handled line lists handed back for reuse, lines and all: the thread that
    // allocated their text frees it, and no large block is freed on one thread
    // and taken again on the other; guarded by mutex_.
    std::vector<std::vector<SplitLine>> spare_;
    bool stop_ = false;  // guarded by mutex_
    // The thread ended without its last batch; guarded by mutex_.
    bool thread_done_ = false;
    std::exception_ptr thread_failure_;
    ThreadHandle thread_;
};

}  // namespace vardant::chat
