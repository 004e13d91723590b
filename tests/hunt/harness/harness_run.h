#pragma once
// The hunt harness's wiring, shared by vardant-hunt-harness and
// vardant-hunt-demo: the real chat-log watcher and the real hunt tracker on a
// fake clock, in a work folder, and the commands that drive them (append a
// chat-log piece and wait until it is stored, advance the clock, fire the
// tracker's tick, publish a target, a tool or a stop ...).
#include <CLI/CLI.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/app/app.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "tests/support/fake_clock.h"

namespace vardant::hunt {
class ManualTickTimer;
}

namespace vardant::hunt::harness {

struct HarnessOptions {
    std::string config_path;
    std::string clock_text = "2024-05-01T12:00:00";
    int utc_offset = 0;
    int tick_ms = 1000;
    std::string loadout_cache;
    std::string js_host;
    std::string stats_path;
    // The folder `append` reads its pieces from (and settings.json, when there).
    std::string scenario_dir = ".";
    std::string work_dir;
    bool offline = false;
};

// The options both programs take; `--scenario` and `--work` are required when
// `scenario_required`.
void add_harness_options(CLI::App& cli, HarnessOptions& options, bool scenario_required);

// One line of output, from any thread; a whole line at a time.
void print_line(const std::string& line);

// One JSON line {"event", "payload"} of a hunt event the tracker published.
std::string hunt_event_line(std::string_view event_name, Json payload);

class HarnessRun {
public:
    explicit HarnessRun(const HarnessOptions& options);
    ~HarnessRun();
    HarnessRun(const HarnessRun&) = delete;
    HarnessRun& operator=(const HarnessRun&) = delete;

    AppServices& services() { return *services_; }
    EventBus& bus() { return bus_; }
    const std::filesystem::path& database_path() const { return database_; }

    // Starts the tracker, then the watcher, and waits for the watcher's first
    // catch-up ("live" is printed then). Subscribe anything that must hear the
    // events in order before calling this. `print_events`: print the hunt
    // events as they are published.
    void start(bool print_events = true);

    // Runs one command; false for "quit" (the workers are then stopped).
    bool run(const std::string& line);

    // Stops the watcher and the tracker; idempotent.
    void stop();

private:
    // The tracker's running session, if any.
    std::optional<std::string> session_id() const;

    HarnessOptions options_;
    std::filesystem::path scenario_;
    std::filesystem::path chat_log_;
    std::filesystem::path database_;
    std::unique_ptr<AppConfig> config_;
    test::FakeClock clock_;
    EventBus bus_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<AppServices> services_;
    std::vector<Subscription> printers_;
    std::atomic<bool> live_{false};
    ManualTickTimer* timer_ = nullptr;
    std::shared_ptr<Worker> tracker_;
    WorkerList workers_;
};

}  // namespace vardant::hunt::harness
