#pragma once
// A chat-log watcher over a real log file and a real database in a fresh
// folder, with a folder watch the test drives (or the real one), the watcher's
// own events recorded and the log lines captured.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/platform/fake/fake_folder_watch.h"
#include "tests/chat_parser/chat_events.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"

namespace vardant::test {

// "catchup_complete", "reparse_complete" and "catchup_progress" in order.
class WatcherEventRecorder {
public:
    explicit WatcherEventRecorder(EventBus& bus);
    std::vector<std::string> names() const;
    std::vector<chat::CatchupProgress> progress() const;
    size_t count(std::string_view name) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<chat::CatchupProgress> progress_;
    std::vector<Subscription> subscriptions_;
};

class WatcherHarness {
public:
    explicit WatcherHarness(std::chrono::milliseconds busy_timeout = std::chrono::milliseconds(5000));

    const std::filesystem::path& log_path() const { return log_path_; }
    void write_log(std::string_view bytes);
    void append_log(std::string_view bytes);

    // Over the fake folder watch; `authenticated` stores globals and trades.
    std::unique_ptr<chat::ChatLogWatcher> make_watcher(bool authenticated = false);
    // Over the system's folder watch.
    std::unique_ptr<chat::ChatLogWatcher> make_real_watcher();
    // Starts the watcher and waits for its catch-up to end.
    void start_and_catch_up(chat::ChatLogWatcher& watcher);
    // One run of a watcher: start, catch up, stop.
    void run_once();
    // Reports the log as modified through the fake watch and waits until the watcher handled it.
    void modify();

    bool wait_for_watcher_events(std::string_view name, size_t count,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(20));
    // Chat tables as rows (see chat_table_rows) and the stored position "offset|line".
    std::map<std::string, std::vector<std::string>> rows();
    std::string position();
    std::string stored_fingerprint();

    ScopedHome home;
    TempDir dir;
    LogCapture logs;
    AppConfig config;
    EventBus bus;
    Database db;
    SqliteObserver observer;
    ChatEventRecorder chat_events;
    WatcherEventRecorder watcher_events;
    std::shared_ptr<platform::FakeFolderWatchControl> watch =
        std::make_shared<platform::FakeFolderWatchControl>();

private:
    std::filesystem::path log_path_;
};

// "2024-05-01 HH:MM:SS [System] [] You have gained <n>.5 Bravado" with its
// line end, n seconds after midnight: every line makes one skill_gains row.
std::string skill_line(int n, std::string_view line_end = "\n");
// The same for lines first..last.
std::string skill_lines(int first, int last, std::string_view line_end = "\n");
// The rows of skill_line(first..last) as chat_table_rows shows them.
std::vector<std::string> skill_rows(int first, int last);

}  // namespace vardant::test
