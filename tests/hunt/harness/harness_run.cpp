/*
 * Drives a hunt tracker and a chat-log watcher from text commands, on a clock that moves only when
 * told. The constructor prepares the config, the log file, the clock, the database and the
 * services; start() launches the workers and blocks until the catch-up event has set `live_`, and
 * only then is run() of use. Chat text takes the long way, through the log file and the watcher,
 * so run() learns of its arrival by polling the parser position in the database. Targets, tools
 * and stops are published straight on the bus. Events can come from worker threads, so output
 * passes through one locked function.
 */
#include "tests/hunt/harness/harness_run.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "client/api/data_client.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/config_json.h"
#include "client/core/config_values.h"
#include "client/hunt/hunt_calculator.h"
#include "client/hunt/hunt_payloads.h"
#include "client/hunt/hunt_time.h"
#include "client/hunt/hunt_tracker.h"
#include "client/hunt/tick_timer.h"

namespace vardant::hunt::harness {
namespace {

namespace fs = std::filesystem;

std::mutex g_out;

// A file that cannot be opened reads as empty text, not as an error. Binary mode keeps the line
// ends as they are, so an appended piece reaches the log byte for byte.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts newline characters, so a last line without one does not count: "a\nb" gives 1.
std::size_t line_count(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Fixed figures for the weapon of any loadout: the calculator's stand-in.
class StatsFile : public LoadoutEvaluation {
public:
    explicit StatsFile(const Json& stats) {
        // A figure that is absent or not a number falls back: 1.0 for crit_damage, 0 for the
        // others.
        const auto real = [&](const char* key, double fallback) {
            const auto found = stats.find(key);
            return found != stats.end() && found->is_number() ? found->get<double>() : fallback;
        };
        figures_ = {real("total_damage", 0), real("damage_interval_min", 0), real("damage_interval_max", 0),
                    real("crit_damage", 1.0), real("cost", 0)};
    }
    LoadoutFigures evaluate(const Json&) override { return figures_; }

private:
    LoadoutFigures figures_;
};

}  // namespace

void print_line(const std::string& line) {
    // Held over the text and its newline, so lines from two threads cannot mix. The flush of
    // std::endl lets a reader at the other end of a pipe see the line at once, and keeps it from
    // being lost if the process ends abruptly.
    std::lock_guard lock(g_out);
    std::cout << line << std::endl;
}

void add_harness_options(CLI::App& cli, HarnessOptions& options, bool scenario_required) {
    cli.add_option("--config", options.config_path)->required();
    cli.add_option("--clock", options.clock_text);
    cli.add_option("--utc-offset", options.utc_offset);
    cli.add_option("--tick-ms", options.tick_ms);
    cli.add_option("--loadout-cache", options.loadout_cache);
    cli.add_option("--js-host", options.js_host, "the script helper of the real loadout calculator");
    cli.add_option("--stats", options.stats_path,
                   "fixed figures instead of the calculator (wins over --js-host)");
    auto* scenario = cli.add_option("--scenario", options.scenario_dir, "the folder of the chat-log pieces");
    auto* work = cli.add_option("--work", options.work_dir, "the folder of the chat log and the database");
    if (scenario_required) {
        scenario->required();
        work->required();
    }
    cli.add_flag("--offline", options.offline, "no data client (the tracker then runs as in headless mode)");
}

std::string hunt_event_line(std::string_view event_name, Json payload) {
    return write_json(Json{{"event", std::string(event_name)}, {"payload", std::move(payload)}});
}

HarnessRun::HarnessRun(const HarnessOptions& options)
    : options_(options),
      scenario_(fs::absolute(options.scenario_dir)),
      chat_log_(fs::absolute(options.work_dir) / "chat.log"),
      database_(fs::absolute(options.work_dir) / "hunt.db") {
    const fs::path work = fs::absolute(options.work_dir);
    fs::create_directories(work);

    AppConfigValues values = load_config(options.config_path);
    // The scenario's settings go over the loaded config, and the two paths below go over both, so
    // neither source can move the log or the database out of the work folder.
    if (fs::exists(scenario_ / "settings.json")) {
        apply_config_json(Json::parse(read_file(scenario_ / "settings.json")), values);
    }
    // run() looks up the parser state by this same absolute string, so both must come from
    // `chat_log_`.
    values.chat_log_path = chat_log_.string();
    values.database_path = database_.string();
    config_ = std::make_unique<AppConfig>(values);
    // An existing log is left as it is: a second run in the same work folder goes on from the log
    // and the database of the first.
    if (!fs::exists(chat_log_)) std::ofstream(chat_log_, std::ios::binary);

    const auto start = parse_hunt_time(options.clock_text);
    if (!start) throw std::runtime_error("--clock: not a time: " + options.clock_text);
    clock_.set_utc(std::chrono::system_clock::time_point(*start));
    const auto local = *start + std::chrono::minutes(options.utc_offset);
    // LocalDateTime takes whole seconds and the fraction apart. With the default clock text and an
    // offset of 120, UTC stays 12:00:00 and local time becomes 14:00:00 with fraction 0.
    const auto local_seconds = std::chrono::floor<std::chrono::seconds>(local);
    clock_.set_local(LocalDateTime{ChatTime::from_seconds(local_seconds.time_since_epoch().count()),
                                   static_cast<int>((local - local_seconds).count())});

    // The database and the services are handed the clock, and the services also the config and the
    // bus; these are declared earlier in the class, so they are destroyed later.
    db_ = std::make_unique<Database>(database_, DatabaseOptions{std::chrono::milliseconds(5000), &clock_});
    services_ = std::make_unique<AppServices>(*config_, bus_, *db_, clock_, AppPaths::get());
    if (!options.offline) {
        api::DataClientOptions data_options;
        data_options.cache_dir = work / "cache";
        data_options.clock = &clock_;
        services_->set_data_client(std::make_shared<api::DataClient>(*config_, data_options));
    }
}

// The workers have to end here, while the members they use still exist.
HarnessRun::~HarnessRun() { stop(); }

void HarnessRun::start(bool print_events) {
    if (print_events) {
        // Subscribed before a worker starts, so events published during the catch-up are printed
        // too.
        printers_ = subscribe_recorded(bus_, [](std::string_view name, Json payload) {
            print_line(hunt_event_line(name, std::move(payload)));
        });
    }
    printers_.emplace_back(bus_, chat::catchup_complete_event, [this] {
        // exchange() returns the old value, so a repeated catch-up event prints nothing more.
        if (!live_.exchange(true)) print_line("live");
    });

    app::AppWiring wiring;
    wiring.chat_watcher = chat::make_chat_log_watcher;
    wiring.hunt_tracker = [this](AppServices& s) {
        HuntTrackerOptions tracker;
        tracker.timing.tick_interval = std::chrono::milliseconds(options_.tick_ms);
        tracker.timer_factory = [this] {
            auto timer = std::make_unique<ManualTickTimer>();
            // The tracker gets ownership of the timer; this raw pointer stays behind so that the
            // "tick" command can fire it.
            timer_ = timer.get();
            return timer;
        };
        if (!options_.loadout_cache.empty()) tracker.cache_path = options_.loadout_cache;
        if (!options_.stats_path.empty()) {
            const Json stats = Json::parse(read_file(options_.stats_path));
            // The figures are captured by value because the factory outlives this block.
            tracker.evaluator_factory = [stats] { return std::make_unique<StatsFile>(stats); };
        } else if (!options_.js_host.empty()) {
            // The program's own calculator, only with the helper named here
            // instead of the one beside this executable.
            loadout::ScriptEngineOptions engine;
            engine.host_program = fs::absolute(options_.js_host);
            tracker.evaluator_factory = loadout_calculator_factory(
                s.settings(), s.has_data_client() ? s.data_client() : nullptr, std::move(engine));
        }
        return make_hunt_tracker(s, std::move(tracker));
    };
    // The tracker listens before the watcher's catch-up can complete.
    auto trackers = app::start_hunt_tracker(*services_, wiring);
    if (trackers.empty()) throw std::runtime_error("the hunt tracker did not start");
    tracker_ = trackers.front();
    workers_ = app::start_chat_watcher(*services_, wiring);
    workers_.insert(workers_.end(), trackers.begin(), trackers.end());
    // Measured on the steady clock, as `clock_` stands still between commands and a deadline on it
    // would never pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!live_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!live_) throw std::runtime_error("the watcher's catch-up did not complete");
}

std::optional<std::string> HarnessRun::session_id() const {
    // The cast gives null before start() has set `tracker_`, or if the worker is of another type;
    // both count as no session.
    auto* hunt_tracker = dynamic_cast<HuntTracker*>(tracker_.get());
    return hunt_tracker ? hunt_tracker->running_session_id() : std::nullopt;
}

void HarnessRun::stop() {
    if (workers_.empty()) return;
    app::cleanup_workers(workers_);
    // Emptying the list turns a later call into a no-op, such as the destructor's after "quit".
    workers_.clear();
}

bool HarnessRun::run(const std::string& line) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::string rest;
    std::getline(words, rest);
    // Drops just the one separating space, so names with spaces survive: "tool Foo (L)" leaves
    // "Foo (L)".
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    if (command.empty() || command[0] == '#') return true;
    if (command == "append") {
        const std::string text = read_file(scenario_ / rest);
        {
            // The inner scope closes the stream, so the text is in the file before its lines are
            // counted and waited for.
            std::ofstream out(chat_log_, std::ios::app | std::ios::binary);
            out << text;
        }
        const auto total = static_cast<int64_t>(line_count(read_file(chat_log_)));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto state = db_->get_parser_state(chat_log_.string());
            if (state && state->last_line_number >= total) {
                // A commit made while the last line is handled already stores its
                // position; the tracker's lock is free once its handler ended.
                (void)session_id();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw std::runtime_error("the watcher did not store line " + std::to_string(total));
    }
    if (command == "advance") {
        // The cast cuts off decimals, so adding 0.5 rounds to the nearest microsecond for steps of
        // zero and up: 1.5 becomes 1500000.5, then 1500000.
        clock_.advance(std::chrono::microseconds(static_cast<int64_t>(std::stod(rest) * 1e6 + 0.5)));
    } else if (command == "tick") {
        if (timer_) timer_->fire();
    } else if (command == "target") {
        bus_.publish(mob_target_changed_event, MobTargetReport{rest});
    } else if (command == "tool") {
        bus_.publish(active_tool_changed_event, ToolReport{rest});
    } else if (command == "stop-session") {
        // Does nothing when no session runs. "end-hunt" below works the same way and also carries
        // the session's id, not a hunt's.
        if (auto id = session_id()) bus_.publish(hunt_session_stopped_event, HuntSessionRef{*id});
    } else if (command == "end-hunt") {
        if (auto id = session_id()) bus_.publish(hunt_end_requested_event, HuntSessionRef{*id});
    } else if (command == "blacklist-changed") {
        bus_.publish(loot_blacklist_changed_event);
    } else if (command == "quit") {
        stop();
        return false;
    } else {
        throw std::runtime_error("unknown command: " + command);
    }
    return true;
}

}  // namespace vardant::hunt::harness
