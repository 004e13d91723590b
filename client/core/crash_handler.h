#pragma once
// Turns every failure that no code catches, on any thread, into one plain-text
// report without the user's home path. The report always goes to stderr; the
// first report of a run is also shown by the registered presenter (the Qt
// dialog of the windowed application) or else saved as a file in the working
// folder. The reporter never ends the process.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vardant {
class ChatTime;
}

namespace vardant::crash_handler {

// Shows reports in the windowed application (implemented on the Qt side).
class CrashPresenter {
public:
    virtual ~CrashPresenter() = default;
    virtual bool on_gui_thread() const = 0;
    // Shows the report and waits until it is closed; false when showing failed.
    virtual bool show_and_wait(const std::string& report) = 0;
    // Queues the showing onto the GUI thread; false when queuing failed.
    virtual bool queue_show(const std::string& report) = 0;
};

// Registers the main thread and sets std::set_terminate.
void install();

// Registers (or, with nullptr, removes) the presenter.
void set_presenter(CrashPresenter* presenter);

// Reports the exception being handled; never throws, never exits. Call it from
// a catch block. `thread_name` overrides the calling thread's registered name.
void report_current_exception(std::optional<std::string> thread_name = std::nullopt) noexcept;

// What one report is built from (exposed for tests).
struct ReportInput {
    std::string version;
    std::string timestamp;  // "YYYY-MM-DDTHH:MM:SS.ffffffZ"
    std::string runtime_version;
    std::string qt_version;
    std::string platform;
    std::optional<std::string> thread_name;  // only off the main thread
    std::string type;
    std::string message;
    struct Thread {
        std::string name;
        bool alive = true;
        bool daemon = false;
    };
    std::vector<Thread> threads;
    std::vector<std::string> recent_logs;
    std::string home;  // for sanitising
};
std::string build_report(const ReportInput& input);

// Replaces the home path, as written and with forward slashes, by "...".
std::string sanitize(std::string_view text, std::string_view home);

// "vardant-crash-YYYYMMDD-HHMMSS.txt" for a local time.
std::string crash_file_name(int year, int month, int day, int hour, int minute, int second);
std::string crash_file_name(const ChatTime& local);

// Test hook: forget that a report was already made in this run.
void reset_first_report_for_tests();

}  // namespace vardant::crash_handler
