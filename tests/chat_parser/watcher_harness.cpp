/*
 * Sets up the log file, settings and database a chat-log watcher test runs on, and generates log
 * lines together with the rows they should produce. Settings, writers and the fake watch's change
 * reports all use the same log path, so bytes written here land in the file a watcher is
 * configured to read. Bus callbacks append to the recorder under its mutex, and the waiting
 * helpers compare its counts with a count taken before the action. Results are read back through
 * the observer, not through the database object handed to the watchers.
 */
#include "tests/chat_parser/watcher_harness.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "client/core/config_values.h"
#include "client/core/constants.h"
#include "client/core/logger.h"
#include "tests/support/wait.h"

namespace vardant::test {
namespace {

DatabaseOptions options_with(std::chrono::milliseconds busy_timeout) {
    DatabaseOptions options;
    options.busy_timeout = busy_timeout;
    return options;
}

AppConfigValues settings_for(const std::filesystem::path& log_path, const std::filesystem::path& db_path) {
    AppConfigValues values;
    values.chat_log_path = log_path.string();
    values.database_path = db_path.string();
    return values;
}

// Binary mode keeps line ends exactly as the test gives them. A failed open also leaves the stream
// in a failed state, so the one check after the write covers both steps.
void write_bytes(const std::filesystem::path& path, std::string_view bytes, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

WatcherEventRecorder::WatcherEventRecorder(EventBus& bus) {
    for (const Event<void>& event : {chat::catchup_complete_event, chat::reparse_complete_event}) {
        // The name is captured by value because `event` refers to an element of a temporary list
        // that is gone once the loop ends.
        subscriptions_.emplace_back(bus, event, [this, name = event.name] {
            std::lock_guard lock(mutex_);
            names_.emplace_back(name);
        });
    }
    subscriptions_.emplace_back(bus, chat::catchup_progress_event,
                                [this](const chat::CatchupProgress& progress) {
                                    // Both lists grow under one lock, so a progress event is never
                                    // seen in one and missing from the other while the lock is
                                    // held.
                                    std::lock_guard lock(mutex_);
                                    names_.emplace_back(chat::catchup_progress_event.name);
                                    progress_.push_back(progress);
                                });
}

// Hands out a copy made under the lock, so a test can walk through it while callbacks keep
// appending.
std::vector<std::string> WatcherEventRecorder::names() const {
    std::lock_guard lock(mutex_);
    return names_;
}

std::vector<chat::CatchupProgress> WatcherEventRecorder::progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

size_t WatcherEventRecorder::count(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(names_.begin(), names_.end(), name));
}

// Members are built in the header's order, which puts log_path_ last; that is why the settings
// take the path from `dir` and not from log_path_, which does not exist yet at that point.
WatcherHarness::WatcherHarness(std::chrono::milliseconds busy_timeout)
    : config(settings_for(dir / "logs/chat.log", dir / "vardant.db")),
      db(dir / "vardant.db", options_with(busy_timeout)),
      observer(dir / "vardant.db"),
      chat_events(bus),
      watcher_events(bus),
      log_path_(dir / "logs/chat.log") {
    log::init(true);
    // Creates just the folder: there is no chat.log until write_log or append_log makes one.
    std::filesystem::create_directories(log_path_.parent_path());
}

void WatcherHarness::write_log(std::string_view bytes) { write_bytes(log_path_, bytes, std::ios::trunc); }

void WatcherHarness::append_log(std::string_view bytes) { write_bytes(log_path_, bytes, std::ios::app); }

std::unique_ptr<chat::ChatLogWatcher> WatcherHarness::make_watcher(bool authenticated) {
    chat::ChatLogWatcherOptions options;
    // Each watcher made here gets its own fake watch around the one shared control, so modify()
    // reaches whichever watcher is running. The captured shared_ptr keeps the control alive for
    // the factory.
    options.folder_watch = [control = watch] { return std::make_unique<platform::FakeFolderWatch>(control); };
    return std::make_unique<chat::ChatLogWatcher>(config, bus, db, authenticated, std::move(options));
}

std::unique_ptr<chat::ChatLogWatcher> WatcherHarness::make_real_watcher() {
    return std::make_unique<chat::ChatLogWatcher>(config, bus, db);
}

void WatcherHarness::start_and_catch_up(chat::ChatLogWatcher& watcher) {
    // Counted before the start, so completions of earlier watchers do not satisfy the wait: after
    // two runs `before` is 2 and the third waits for 3. Counting after the start could already
    // include this catch-up and wait for one more that never comes.
    const size_t before = watcher_events.count(EVENT_CATCHUP_COMPLETE);
    watcher.start();
    if (!wait_for_watcher_events(EVENT_CATCHUP_COMPLETE, before + 1)) {
        throw std::runtime_error("the catch-up did not complete");
    }
}

void WatcherHarness::run_once() {
    auto watcher = make_watcher();
    start_and_catch_up(*watcher);
    watcher->stop();
}

void WatcherHarness::modify() {
    // Read before the change is reported, so a delivery that happens during the call still counts
    // as new.
    const int before = watch->delivered();
    watch->modify(log_path_);
    if (!wait_until([&] { return watch->delivered() > before; })) {
        throw std::runtime_error("the watcher did not take the change");
    }
}

bool WatcherHarness::wait_for_watcher_events(std::string_view name, size_t count,
                                             std::chrono::milliseconds deadline) {
    return wait_until([&] { return watcher_events.count(name) >= count; }, deadline);
}

std::map<std::string, std::vector<std::string>> WatcherHarness::rows() { return chat_table_rows(observer); }

std::string WatcherHarness::position() {
    const auto rows = observer.rows("SELECT byte_offset, last_line_number FROM parser_state");
    // An empty string means that no position has been stored yet.
    return rows.empty() ? "" : rows.front();
}

std::string WatcherHarness::stored_fingerprint() {
    return observer.scalar("SELECT file_hash FROM parser_state");
}

std::string skill_line(int n, std::string_view line_end) {
    // n = 3661 gives 01:01:01 and an amount of 3661.5. Keep n below 86400, or the hour reaches 24.
    return fmt::format("2024-05-01 {:02}:{:02}:{:02} [System] [] You have gained {}.5 Bravado{}", n / 3600,
                       (n / 60) % 60, n % 60, n, line_end);
}

std::string skill_lines(int first, int last, std::string_view line_end) {
    std::string text;
    // Both ends are included; first > last gives an empty text.
    for (int n = first; n <= last; ++n) text += skill_line(n, line_end);
    return text;
}

std::vector<std::string> skill_rows(int first, int last) {
    std::vector<std::string> rows;
    for (int n = first; n <= last; ++n) {
        // Splits n the same way as skill_line, so the two must change together: n = 75 gives
        // "2024-05-01T00:01:15|Bravado|75.5|1".
        rows.push_back(
            fmt::format("2024-05-01T{:02}:{:02}:{:02}|Bravado|{}.5|1", n / 3600, (n / 60) % 60, n % 60, n));
    }
    return rows;
}

}  // namespace vardant::test
