/*
 * Decides when the log is read, on which thread, and what surrounds each read. Construction
 * restores the stored position; start() opens the folder watch and queues a catch-up; after that
 * file changes, catch-ups and re-parses each take lock_ before read_new_lines, so reads do not
 * overlap. Clearing running_ makes a read end before its next line, which is why stop() does that
 * first, then cuts off new work, joins the jobs and only then saves the position. The folder-watch
 * thread may outlive the watcher and so reaches it only through the shared gate.
 */
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/watcher_log.h"

#include <atomic>
#include <shared_mutex>
#include <thread>

#include "client/chat_parser/chat_log_fingerprint.h"
#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/message_classifier.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/logger.h"
#include "client/core/path_form.h"
#include "client/platform/folder_watch.h"

namespace vardant::chat {
namespace {

// A bare "chat.log" has no parent path and gives ".", while "logs/chat.log" gives "logs".
std::filesystem::path folder_of(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

// Owned jointly by the watcher and the folder-watch thread. Callbacks hold the mutex shared while
// they use `watcher`; the destructor takes it exclusively to clear the pointer, and so waits for a
// callback under way. Until the thread stores its id, thread_id holds the default value, which
// equals no running thread's id.
struct ChatLogWatcher::WatchGate {
    std::shared_mutex mutex;
    ChatLogWatcher* watcher;
    std::atomic<std::thread::id> thread_id{};
};

ChatLogWatcher::ChatLogWatcher(AppConfig& config, EventBus& event_bus, Database& db, bool authenticated,
                               ChatLogWatcherOptions options)
    : bus_(event_bus),
      db_(db),
      options_(std::move(options)),
      path_(config.chat_log_path()),
      file_(path_),
      normalised_path_(normalise_path(path_)),
      classifier_(std::make_unique<MessageClassifier>(event_bus, db, authenticated)),
      gate_(std::make_shared<WatchGate>()) {
    gate_->watcher = this;
    classifier_->publish_each_line_once();
    resume();
}

ChatLogWatcher::~ChatLogWatcher() {
    try {
        stop();
    } catch (...) {
        // stop() logs its own failures; a destructor has nobody to tell.
    }
    {
        // A folder-watch thread that outlived stop()'s wait must not enter a freed watcher.
        std::unique_lock gate(gate_->mutex);
        gate_->watcher = nullptr;
    }
    // Needed even after stop(), which returns at once when the watcher is not running and may have
    // thrown before its own join.
    jobs_.join_all();
    remove_hook();
}

// With no stored state, or with a stored fingerprint that no longer matches, offset_ and line_
// stay 0 and the log is read from its start. If either fingerprint is absent there is nothing to
// compare, and the stored position is kept.
void ChatLogWatcher::resume() {
    auto stored = db_.get_parser_state(path_);
    if (!stored) return;
    auto current = chat_log_fingerprint(file_);
    if (stored->file_hash && current && !fingerprint_matches(*stored->file_hash, file_)) {
        watcher_log().warning("Chat log file changed (rotated/replaced), resetting to beginning");
        fingerprint_ = current;
        share_fingerprint();
        return;
    }
    // Nothing past the stored offset has been seen yet, so both start equal; a log now shorter
    // than this is later taken as truncated.
    offset_ = seen_end_ = stored->byte_offset;
    line_ = stored->last_line_number;
    fingerprint_ = current ? current : stored->file_hash;
    share_fingerprint();
    watcher_log().info("Resuming from byte {}, line {}", offset_, line_);
}

void ChatLogWatcher::start() {
    if (running_.exchange(true)) return;
    try {
        // Installed before any line can be read, so that a commit of the watcher's rows also
        // carries its position.
        install_hook();
        reparse_subscription_ = Subscription(bus_, reparse_requested_event, [this] {
            // Queued as a job, so the whole re-read does not run inside the bus callback.
            if (running_.load()) jobs_.run("watcher-reparse", [this] { reparse(); });
        });
        start_folder_watch();
        watcher_log().info("Watching {}", path_);
        // Queued after the watch is open, so that lines appended while the backlog is read can
        // still be reported; that callback then waits for lock_.
        jobs_.run("watcher-catchup", [this] { catch_up(); });
    } catch (...) {
        // A watcher in no worker list must not answer a later re-parse request.
        undo_start();
        throw;
    }
}

void ChatLogWatcher::undo_start() {
    running_.store(false);
    reparse_subscription_.reset();
    stop_folder_watch();
    remove_hook();
}

void ChatLogWatcher::start_folder_watch() {
    // Shared because the thread's function keeps its own reference: the watch stays alive for
    // run() even when stop_folder_watch() gives up waiting and drops this one.
    std::shared_ptr<platform::FolderWatch> watch =
        options_.folder_watch ? options_.folder_watch() : platform::make_folder_watch();
    watch->open(folder_of(file_));
    watch_thread_ = start_thread(
        "watcher-folder",
        [watch, gate = gate_] {
            // Stored before run(), so that a callback which leads to stop() is recognised as being
            // on this thread.
            gate->thread_id.store(std::this_thread::get_id());
            watch->run([&gate](const std::filesystem::path& path, bool is_directory) {
                std::shared_lock lock(gate->mutex);
                if (gate->watcher) gate->watcher->on_file_modified(path, is_directory);
            });
        },
        true);
    folder_watch_ = std::move(watch);
}

void ChatLogWatcher::stop_folder_watch() {
    if (!folder_watch_) return;
    folder_watch_->wake();
    // Never waits for itself: stop() may come from a callback on that thread.
    if (gate_->thread_id.load() != std::this_thread::get_id())
        watch_thread_.join_for(options_.watch_stop_limit);
    folder_watch_.reset();
    watch_thread_ = ThreadHandle();
}

void ChatLogWatcher::stop() {
    // The exchange lets one caller through; a second stop(), or one without a start, does nothing.
    if (!running_.exchange(false)) return;
    reparse_subscription_.reset();
    stop_folder_watch();
    // They stop before their next line; the flush and the final save then
    // never interleave with a line and commit after their batch ended.
    jobs_.join_all();
    {
        std::lock_guard lock(lock_);
        // The pending loot group is written before the position, so the saved position does not
        // run ahead of its rows.
        flush_logged();
        save_position_logged();
    }
    remove_hook();
    watcher_log().info("Stopped");
}

std::optional<std::string> ChatLogWatcher::parse_file() {
    // read_lines() stops as soon as running_ is false, so batch mode sets it although nothing is
    // being watched.
    running_.store(true);
    install_hook();
    std::optional<std::string> failure;
    {
        std::lock_guard lock(lock_);
        failure_.reset();
        db_.begin_batch();
        read_new_lines(ReadMode{.batched = true, .progress = false});
        flush_logged();
        // Flush and position both come before the batch ends, so the last rows and the position
        // after them go into the same commit.
        save_position_logged();
        end_batch_logged();
        failure = failure_;
    }
    remove_hook();
    running_.store(false);
    return failure;
}

void ChatLogWatcher::on_file_modified(const std::filesystem::path& path, bool is_directory) {
    if (is_directory || !running_.load()) return;
    // The watch covers the whole folder, so changes to other files are dropped here. Both sides
    // are normalised, so that two spellings of one path compare equal.
    if (normalise_path(path.string()) != normalised_path_) return;
    std::lock_guard lock(lock_);
    failure_.reset();
    const int64_t lines_before = line_;
    try {
        read_new_lines(ReadMode{.batched = false, .progress = false});
    } catch (const std::exception& error) {
        // The watch's thread goes on: the next change retries from the position kept.
        watcher_log().error("Error reading file: {}", error.what());
        note_failure(std::string("Error reading file: ") + error.what());
    }
    // If line_ went from 120 to 123 without a failure, the run of failures is over and the next
    // one is told again; with no new line, an earlier failure stays told.
    tell_failure(line_ != lines_before);
}

void ChatLogWatcher::catch_up() {
    if (!running_.load()) return;
    watcher_log().info("Catching up on new lines...");
    run_muted_read("Catch-up", false, [this] { bus_.publish(catchup_complete_event); });
}

void ChatLogWatcher::reparse() {
    if (!running_.load()) return;
    watcher_log().info("Re-parsing chat.log from beginning...");
    watcher_log().info("Clearing non-deduped tables before reparse...");
    run_muted_read("Re-parse", true, [this] {
        bus_.publish(reparse_complete_event);
        bus_.publish(catchup_complete_event);
    });
}

// A read that reached the end while running_ was already cleared is logged as interrupted and
// returns false, so no completion event goes out during a stop.
bool ChatLogWatcher::report_job(std::string_view job, const JobResult& result) {
    const bool running = running_.load();
    if (result.end == ReadEnd::done && running) {
        watcher_log().info("{} complete (line {}, offset {})", job, result.line, result.offset);
        return true;
    }
    if (result.end == ReadEnd::failed && running) {
        watcher_log().warning("{} ended by a failure at line {}, will retry on the next change", job,
                              result.line);
    } else {
        watcher_log().info("{} interrupted at line {}, will resume next startup", job, result.line);
    }
    return false;
}

// The steps shared by catch-up and re-parse, all under one hold of lock_: mute the classifier,
// open a batch, read, commit, unmute, then report.
void ChatLogWatcher::run_muted_read(std::string_view job, bool reset_first,
                                    const std::function<void()>& tell_done) {
    std::lock_guard lock(lock_);
    failure_.reset();
    const int64_t lines_before = line_;
    classifier_->set_catching_up(true);
    db_.begin_batch();
    // Stays `failed` when reset_for_reparse() returns false, so nothing is read and completion is
    // not announced.
    ReadEnd end = ReadEnd::failed;
    if (!reset_first || reset_for_reparse())
        end = read_new_lines(ReadMode{.batched = true, .progress = true});
    // The clean-up happens before any other read may take the lock.
    end_batch_logged();
    classifier_->set_catching_up(false);
    tell_failure(line_ != lines_before);
    if (report_job(job, JobResult{end, line_, offset_})) tell_done();
}

// Leaves the options at their defaults: the system's folder watch, and a wait of at most 2000 ms
// for its thread.
std::shared_ptr<ChatWatcherWorker> make_chat_log_watcher(AppServices& services, bool authenticated) {
    return std::make_shared<ChatLogWatcher>(services.settings(), services.bus(), services.database(),
                                            authenticated);
}

}  // namespace vardant::chat
