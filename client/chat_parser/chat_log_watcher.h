#pragma once
// Follows the game's chat log while the game appends to it: every new complete
// line is read once, parsed and handed to the classifier. The read position
// lives in the database and always agrees with the rows committed there: the
// watcher's position is written into every commit of any thread (the
// database's before-commit hook), and a line counts as consumed from the
// moment its handling begins, so a crash may lose that one line's rows but
// never stores a row twice. A start-up catches up on the backlog muted and in
// 5000-line transactions; a re-parse empties the chat tables and reads the
// whole log again. The events of a line go out once: after a rolled-back
// commit the lost lines are read again and stored, but publish nothing that
// went out when they were first handled. A log cut short, replaced under its
// name or rewritten in place (another file, or its first lines no longer the
// ones read) is read again from its start. When reading stops on a failure
// that a retry would meet again (the database refuses the rows), the bus
// hears why once ("parser_error"), until lines are stored again.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "client/chat_parser/ordered_jobs.h"
#include "client/core/event_bus.h"
#include "client/core/thread.h"
#include "client/core/worker.h"
#include "client/platform/shared_read_file.h"

namespace vardant {
class AppConfig;
class AppServices;
class Database;
class DatabaseError;
namespace platform {
class FolderWatch;
}  // namespace platform
}  // namespace vardant

namespace vardant::chat {

struct SplitLine;

class ChatLogFile;
class MessageClassifier;

// Lines between the commits of a catch-up, re-parse or batch parse (a commit
// waits for the end of a pending loot group).
inline constexpr int BATCH_COMMIT_INTERVAL = 5000;
// Lines between "catchup_progress" events ...
inline constexpr int CATCHUP_PROGRESS_STEP = 200;
// ... sent only when more bytes than this were pending when the read began.
inline constexpr int64_t CATCHUP_PROGRESS_THRESHOLD = 20000;

struct ChatLogWatcherOptions {
    // Makes the folder watch of start(); empty: the system's.
    std::function<std::unique_ptr<platform::FolderWatch>()> folder_watch;
    // How long stop() waits for the folder watch's thread.
    std::chrono::milliseconds watch_stop_limit{2000};
};

class ChatLogWatcher : public ChatWatcherWorker {
public:
    // Resumes the position stored for the `chat_log_path` setting, unless the
    // log there was replaced. `authenticated`: globals and trade messages are stored.
    ChatLogWatcher(AppConfig& config, EventBus& event_bus, Database& db, bool authenticated = false,
                   ChatLogWatcherOptions options = {});
    ~ChatLogWatcher() override;
    ChatLogWatcher(const ChatLogWatcher&) = delete;
    ChatLogWatcher& operator=(const ChatLogWatcher&) = delete;

    // Watches the log's folder and catches up on the backlog; a failure
    // leaves the watcher as it was before.
    void start() override;
    // Ends watching, waits for the catch-up and re-parses, stores a pending
    // loot group and saves the position.
    void stop() override;
    // Batch mode: reads from the stored position to the end of the log;
    // the failure that stopped it early, if one did.
    std::optional<std::string> parse_file() override;
    std::string class_name() const override { return "ChatLogWatcher"; }

private:
    enum class ReadEnd { done, stopped, failed };
    struct ReadMode {
        bool batched;   // commits every BATCH_COMMIT_INTERVAL lines (batch mode is on)
        bool progress;  // publishes "catchup_progress"
    };
    struct JobResult {
        ReadEnd end;
        int64_t line;
        int64_t offset;
    };
    // The folder watch calls the watcher through this while it lives.
    struct WatchGate;

    void resume();
    void start_folder_watch();
    void stop_folder_watch();
    void undo_start();
    void on_file_modified(const std::filesystem::path& path, bool is_directory);
    void catch_up();
    void reparse();
    // Reads what is new (from the start after `reset_first`) as the job
    // named `job`; when it read to the end, `tell_done` publishes that before
    // the lock goes, so that no line read afterwards is handled before the
    // job's subscribers heard of its end.
    void run_muted_read(std::string_view job, bool reset_first, const std::function<void()>& tell_done);
    // Logs how a catch-up or re-parse ended; true when it read to the end.
    bool report_job(std::string_view job, const JobResult& result);

    // The rest runs under lock_.
    ReadEnd read_new_lines(ReadMode mode);
    ReadEnd read_lines(const ChatLogFile& file, int64_t size, ReadMode mode);
    // Another file than the one read so far, or one whose first lines changed.
    bool was_replaced(const ChatLogFile& file) const;
    void restart_from_beginning(const ChatLogFile& file);
    // Keeps why reading stopped, for parse_file and for the bus.
    void note_failure(std::string reason);
    // Tells the bus of a failure noted by the last read, once per run of
    // failures; lines stored again end the run.
    void tell_failure(bool stored_lines);
    bool handle_line(const SplitLine& line, int64_t number);
    bool commit_due(int64_t uncommitted) const;
    // Saves the position and commits it with the batch's rows; batch mode stays on.
    void commit_with_position();
    bool reset_for_reparse();
    // Runs one step on the database. A DatabaseError is logged as "<failure>: <text>"
    // and handed to after_database_failure; true when the step completed.
    bool run_logged(std::string_view failure, const std::function<void()>& step);
    void flush_logged();
    void end_batch_logged();
    // Throws DatabaseError.
    void store_position();
    void save_position_logged();
    void after_database_failure(const DatabaseError& error);
    bool try_resync();

    void install_hook();
    void remove_hook();
    void share_position(int64_t offset, int64_t line);
    void share_fingerprint();

    EventBus& bus_;
    Database& db_;
    ChatLogWatcherOptions options_;
    const std::string path_;  // as in the settings; the key of the stored position
    const std::filesystem::path file_;
    const std::string normalised_path_;
    std::unique_ptr<MessageClassifier> classifier_;

    // The watcher's lock: held for every read and every change of the position.
    std::mutex lock_;
    int64_t offset_ = 0;                       // start of the first line not consumed
    int64_t line_ = 0;                         // complete lines consumed from the start of the file
    int64_t seen_end_ = 0;                     // end of the bytes seen, an incomplete last line included
    std::optional<int64_t> overlong_scanned_;  // the incomplete last line is overlong
    std::optional<std::string> fingerprint_;
    std::optional<platform::FileIdentity> identity_;  // of the file read so far
    std::optional<std::string> failure_;              // why the last read stopped early
    bool failure_told_ = false;
    bool resync_needed_ = false;  // the database rolled back: its position is the truth

    // What the before-commit hook writes; a lock of its own, taken under the database's.
    struct SharedPosition {
        bool armed = false;  // nothing is written before the watcher moved
        int64_t offset = 0;
        int64_t line = 0;
        std::optional<std::string> fingerprint;
    };
    std::mutex shared_mutex_;
    SharedPosition shared_;
    bool hook_installed_ = false;

    std::atomic<bool> running_{false};
    std::shared_ptr<WatchGate> gate_;
    std::shared_ptr<platform::FolderWatch> folder_watch_;
    ThreadHandle watch_thread_;
    OrderedJobs jobs_;  // last: joined before anything they use goes
    // After the jobs: gone first, so no request can queue a job while they are joined.
    Subscription reparse_subscription_;
};

// The factory of the run modes.
std::shared_ptr<ChatWatcherWorker> make_chat_log_watcher(AppServices& services, bool authenticated);

}  // namespace vardant::chat
