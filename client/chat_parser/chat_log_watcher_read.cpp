// Reading the log and keeping the stored position in agreement with the rows.
#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "client/chat_parser/chat_log_fingerprint.h"
#include "client/chat_parser/chat_log_lines.h"
#include "client/chat_parser/chat_log_prefetch.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/message_classifier.h"
#include "client/chat_parser/watcher_log.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"

namespace vardant::chat {
namespace {

// Failures that come from the line's own data and would come again on every
// retry: such a line is skipped like any other line that cannot be handled.
bool is_failure_of_the_line(const DatabaseError& error) {
    if (error.rolled_back()) return false;
    switch (error.code()) {
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
            return true;
        default:
            return false;
    }
}

// A read at least this long splits its lines ahead on a thread of their own.
constexpr int64_t kReadAheadBytes = int64_t{1} << 20;

// Failure texts may quote the line; a log line carries at most a short part.
std::string shortened(std::string_view text) {
    constexpr size_t kLimit = 200;
    if (text.size() <= kLimit) return std::string(text);
    return std::string(text.substr(0, kLimit)) + "...";
}

}  // namespace

ChatLogWatcher::ReadEnd ChatLogWatcher::read_new_lines(ReadMode mode) {
    if (resync_needed_ && !try_resync()) return ReadEnd::failed;
    try {
        auto file = ChatLogFile::open(file_);
        if (!file) return ReadEnd::done;
        const int64_t size = file->size();
        if (size < seen_end_) {
            watcher_log().warning("File appears truncated, resetting to beginning");
            restart_from_beginning(*file);
        } else if (was_replaced(*file)) {
            // Its size says nothing: it may have the old one or more.
            watcher_log().warning("Chat log file changed (rotated/replaced), resetting to beginning");
            restart_from_beginning(*file);
        }
        identity_ = file->identity();
        if (size <= seen_end_) return ReadEnd::done;
        if (!fingerprint_) {
            fingerprint_ = chat_log_fingerprint(*file);
            share_fingerprint();
        }
        return read_lines(*file, size, mode);
    } catch (const std::system_error& error) {
        // The position stays after the last line consumed; the next change retries.
        watcher_log().error("Error reading file: {}", error.what());
        note_failure(std::string("Error reading file: ") + error.what());
        return ReadEnd::failed;
    }
}

bool ChatLogWatcher::was_replaced(const ChatLogFile& file) const {
    // Nothing read yet: any file is read from its start anyway.
    if (seen_end_ == 0) return false;
    if (identity_ && *identity_ != file.identity()) return true;
    return fingerprint_ && !fingerprint_matches(*fingerprint_, file);
}

void ChatLogWatcher::restart_from_beginning(const ChatLogFile& file) {
    offset_ = seen_end_ = line_ = 0;
    overlong_scanned_.reset();
    classifier_->forget_published_lines();
    fingerprint_ = chat_log_fingerprint(file);
    share_fingerprint();
    share_position(0, 0);
}

void ChatLogWatcher::note_failure(std::string reason) { failure_ = std::move(reason); }

void ChatLogWatcher::tell_failure(bool stored_lines) {
    if (!failure_) {
        if (stored_lines) failure_told_ = false;
        return;
    }
    if (failure_told_) return;
    failure_told_ = true;
    bus_.publish(parser_error_event, ParserError{*failure_});
}

ChatLogWatcher::ReadEnd ChatLogWatcher::read_lines(const ChatLogFile& file, int64_t size, ReadMode mode) {
    const int64_t start = seen_end_;
    const int64_t pending = size - start;
    // A long batched read splits its lines on a thread of their own, ahead
    // of the handling; a live read takes each line as it comes.
    ChatLogLineSource lines(file, offset_, overlong_scanned_, line_ + 1,
                            mode.batched && pending >= kReadAheadBytes);
    const SplitLine* line = nullptr;
    int64_t count = 0;
    int64_t uncommitted = 0;
    ReadEnd end = ReadEnd::done;
    for (;;) {
        if (!running_.load(std::memory_order_relaxed)) {
            watcher_log().info("Shutdown requested at line {}, saving progress", line_);
            end = ReadEnd::stopped;
            break;
        }
        if (!lines.next(line)) break;
        const int64_t number = line_ + 1;
        ++count;
        // A line being handled counts as consumed: a commit made meanwhile, by
        // any thread, stores the position after it along with its rows.
        share_position(line->end, number);
        if (line->overlong) {
            watcher_log().warning("Line {} is longer than 1 MiB ({} bytes), skipped", number, line->length);
        } else if (!handle_line(*line, number)) {
            return ReadEnd::failed;
        }
        offset_ = line->end;
        line_ = number;
        seen_end_ = std::max(seen_end_, offset_);
        if (mode.progress && pending > CATCHUP_PROGRESS_THRESHOLD && count % CATCHUP_PROGRESS_STEP == 0) {
            bus_.publish(catchup_progress_event, CatchupProgress{offset_ - start, pending});
        }
        if (mode.batched && ++uncommitted >= BATCH_COMMIT_INTERVAL && commit_due(uncommitted)) {
            if (!run_logged("Error committing lines", [this] { commit_with_position(); }))
                return ReadEnd::failed;
            uncommitted = 0;
        }
    }
    if (end == ReadEnd::done) {
        seen_end_ = std::max(offset_, lines.seen_end());
        overlong_scanned_ = lines.overlong_scanned_to();
    }
    save_position_logged();
    return end;
}

bool ChatLogWatcher::handle_line(const SplitLine& line, int64_t number) {
    try {
        if (line.failure) std::rethrow_exception(line.failure);
        if (line.parsed) classifier_->classify_and_handle(*line.parsed);
        return true;
    } catch (const DatabaseError& error) {
        if (!is_failure_of_the_line(error)) {
            watcher_log().error("Database error at line {}, reading stops until the next change: {}", number,
                                shortened(error.what()));
            note_failure(fmt::format("Database error at line {}: {}", number, shortened(error.what())));
            // Back to the last line handled in full, or to what SQLite kept.
            share_position(offset_, line_);
            if (!error.rolled_back()) save_position_logged();
            after_database_failure(error);
            return false;
        }
        watcher_log().error("Error handling line {}: {}", number, shortened(error.what()));
    } catch (const std::exception& error) {
        watcher_log().error("Error handling line {}: {}", number, shortened(error.what()));
    } catch (...) {
        watcher_log().error("Error handling line {}: unknown failure", number);
    }
    return true;
}

bool ChatLogWatcher::commit_due(int64_t uncommitted) const {
    // The position of a commit would cut a pending loot group: a kill after it
    // would store the group's later items as a group of their own. Its lines
    // are few, so the commit waits for its end (within a bound).
    return !classifier_->loot_pending() || uncommitted >= 2 * BATCH_COMMIT_INTERVAL;
}

void ChatLogWatcher::commit_with_position() {
    store_position();
    try {
        db_.end_batch();
    } catch (const DatabaseError&) {
        db_.begin_batch();
        throw;
    }
    db_.begin_batch();
}

bool ChatLogWatcher::reset_for_reparse() {
    const SharedPosition before = [&] {
        std::lock_guard lock(shared_mutex_);
        return shared_;
    }();
    auto fresh = chat_log_fingerprint(file_);
    {
        // A commit of another thread between the clear and its own commit
        // must already carry the new position.
        std::lock_guard lock(shared_mutex_);
        shared_ = SharedPosition{true, 0, 0, fresh};
    }
    const bool cleared = run_logged("Error clearing the chat tables", [&] {
        try {
            db_.clear_parsed_data();
        } catch (const DatabaseError&) {
            // The clear took no effect: the position before it holds again, until a
            // rollback's resync replaces it with what the database kept.
            std::lock_guard lock(shared_mutex_);
            shared_ = before;
            throw;
        }
    });
    if (!cleared) return false;
    // Its lines are read again from the start.
    classifier_->discard_pending();
    offset_ = seen_end_ = line_ = 0;
    overlong_scanned_.reset();
    fingerprint_ = fresh;
    try {
        commit_with_position();
        // Only now: were the clear lost, the lines read again would be the
        // ones whose events went out already.
        classifier_->forget_published_lines();
        return true;
    } catch (const DatabaseError& error) {
        watcher_log().error("Error committing the cleared tables: {}", shortened(error.what()));
        note_failure("Error committing the cleared tables: " + shortened(error.what()));
        // Whether the clear committed is known only to the database now.
        resync_needed_ = true;
        try_resync();
        return false;
    }
}

bool ChatLogWatcher::run_logged(std::string_view failure, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const DatabaseError& error) {
        watcher_log().error("{}: {}", failure, shortened(error.what()));
        note_failure(fmt::format("{}: {}", failure, shortened(error.what())));
        after_database_failure(error);
        return false;
    }
}

void ChatLogWatcher::flush_logged() {
    run_logged("Error storing the pending loot group", [this] { classifier_->flush(); });
}

void ChatLogWatcher::end_batch_logged() {
    run_logged("Error committing lines", [this] { db_.end_batch(); });
}

void ChatLogWatcher::store_position() {
    if (resync_needed_) return;
    // A short log's fingerprint grows with it until it has its final form.
    if (!is_final_fingerprint(fingerprint_)) {
        if (auto fresh = chat_log_fingerprint(file_)) fingerprint_ = std::move(fresh);
    }
    share_fingerprint();
    share_position(offset_, line_);
    db_.save_parser_state(path_, offset_, line_, std::nullopt, fingerprint_);
}

void ChatLogWatcher::save_position_logged() {
    run_logged("Error saving the read position", [this] { store_position(); });
}

void ChatLogWatcher::after_database_failure(const DatabaseError& error) {
    if (!error.rolled_back()) return;
    // Every write since the last commit is gone, the position saved with them
    // too: go back to what the database kept, and read the lost lines again.
    resync_needed_ = true;
    classifier_->discard_pending();
    {
        std::lock_guard lock(shared_mutex_);
        shared_.armed = false;
    }
    try_resync();
}

bool ChatLogWatcher::try_resync() {
    try {
        auto stored = db_.get_parser_state(path_);
        offset_ = seen_end_ = stored ? stored->byte_offset : 0;
        line_ = stored ? stored->last_line_number : 0;
        fingerprint_ = stored ? stored->file_hash : std::nullopt;
        overlong_scanned_.reset();
        resync_needed_ = false;
        share_fingerprint();
        share_position(offset_, line_);
        return true;
    } catch (const DatabaseError& error) {
        watcher_log().error("Error reading the stored position: {}", shortened(error.what()));
        note_failure("Error reading the stored position: " + shortened(error.what()));
        return false;
    }
}

void ChatLogWatcher::install_hook() {
    if (hook_installed_) return;
    db_.set_before_commit_hook([this](DatabaseUnit& unit) {
        std::lock_guard lock(shared_mutex_);
        if (!shared_.armed) return;
        Database::save_parser_state(unit, path_, shared_.offset, shared_.line, std::nullopt,
                                    shared_.fingerprint);
    });
    hook_installed_ = true;
}

void ChatLogWatcher::remove_hook() {
    if (!hook_installed_) return;
    db_.set_before_commit_hook({});
    hook_installed_ = false;
}

void ChatLogWatcher::share_position(int64_t offset, int64_t line) {
    std::lock_guard lock(shared_mutex_);
    shared_.armed = true;
    shared_.offset = offset;
    shared_.line = line;
}

void ChatLogWatcher::share_fingerprint() {
    std::lock_guard lock(shared_mutex_);
    shared_.fingerprint = fingerprint_;
}

}  // namespace vardant::chat
