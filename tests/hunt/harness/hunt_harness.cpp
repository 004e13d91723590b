// vardant-hunt-harness: the real chat-log watcher and the real hunt tracker on
// a fake clock, driven by commands from a scenario's steps.txt and stdin.
// Prints one JSON line per hunt event, "live" after the first catch-up, and
// on "rows" every hunt table without ids (parents named by start time).
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/api/data_client.h"
#include "client/app/app.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/config_json.h"
#include "client/core/config_values.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/logger.h"
#include "client/hunt/hunt_calculator.h"
#include "client/hunt/hunt_time.h"
#include "client/hunt/hunt_tracker.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/harness/commit_hooks.h"
#include "tests/support/fake_clock.h"

namespace vardant::hunt::harness {
namespace {

namespace fs = std::filesystem;

std::mutex g_out;
void print_line(const std::string& line) {
    std::lock_guard lock(g_out);
    std::cout << line << std::endl;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t line_count(const std::string& text) {
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

// Fixed figures for the weapon of any loadout: the calculator's stand-in.
class StatsFile : public LoadoutEvaluation {
public:
    explicit StatsFile(const Json& stats) {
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

// The hunt tables in the form of a scenario's expected_rows.txt.
void print_rows(const fs::path& database) {
    test::SqliteObserver db(database);
    const std::pair<const char*, const char*> tables[] = {
        {"hunt_sessions", "SELECT start_time, end_time, loadout_id, primary_mob, notes FROM hunt_sessions "
                          "ORDER BY start_time"},
        {"hunts", "SELECT s.start_time, h.start_time, h.end_time, h.primary_mob, h.location_label, "
                  "round(h.total_cost, 9) FROM hunts h JOIN hunt_sessions s ON s.id = h.session_id "
                  "ORDER BY h.start_time, h.rowid"},
        {"mob_encounters",
         "SELECT s.start_time, h.start_time, e.mob_name, e.mob_name_source, e.start_time, e.end_time, "
         "e.damage_dealt, e.damage_taken, e.heals_received, e.loot_total_ped, e.shots_fired, e.critical_hits, "
         "round(e.cost, 9), e.confidence, e.player_avoids, e.target_avoids, e.mob_misses, e.deflects, e.blocks, "
         "e.is_global, e.is_hof, e.outcome, e.death_count, e.killed_by_mob, e.is_open_ended, "
         "e.merged_into IS NOT NULL, e.merged_from IS NOT NULL FROM mob_encounters e "
         "JOIN hunt_sessions s ON s.id = e.session_id LEFT JOIN hunts h ON h.id = e.hunt_id "
         "ORDER BY e.start_time, e.rowid"},
        {"encounter_tool_stats", "SELECT e.start_time, t.tool_name, t.shots_fired, t.damage_dealt, t.critical_hits "
                                 "FROM encounter_tool_stats t JOIN mob_encounters e ON e.id = t.encounter_id "
                                 "ORDER BY e.start_time, t.tool_name, t.shots_fired"},
        {"combat_event_details",
         "SELECT e.start_time, d.timestamp, d.event_type, d.amount, d.tool_name, d.tool_source, "
         "round(d.inferred_confidence, 12) FROM combat_event_details d JOIN mob_encounters e "
         "ON e.id = d.encounter_id ORDER BY d.timestamp, d.amount"},
        {"encounter_loot_items",
         "SELECT e.start_time, l.item_name, l.quantity, l.value_ped, l.is_blacklisted, l.is_refining_output, "
         "l.is_in_loot_table FROM encounter_loot_items l JOIN mob_encounters e ON e.id = l.encounter_id "
         "ORDER BY e.start_time, l.id"},
        {"session_loadouts", "SELECT s.start_time, l.timestamp, l.weapon_name, l.cost_per_shot, l.damage_min, "
                             "l.damage_max, l.source, l.crit_damage FROM session_loadouts l "
                             "JOIN hunt_sessions s ON s.id = l.session_id ORDER BY l.timestamp, l.id"},
    };
    for (const auto& [name, sql] : tables) {
        print_line(std::string("[") + name + "]");
        for (const auto& row : db.rows(sql)) print_line(row);
    }
}

struct Harness {
    AppConfig& config;
    EventBus& bus;
    Database& db;
    test::FakeClock& clock;
    fs::path scenario;
    fs::path chat_log;
    fs::path database;
    ManualTickTimer* timer = nullptr;
    std::shared_ptr<Worker> tracker;
    WorkerList workers;

    std::optional<std::string> session_id() const {
        auto* hunt_tracker = dynamic_cast<HuntTracker*>(tracker.get());
        return hunt_tracker ? hunt_tracker->running_session_id() : std::nullopt;
    }

    // False for "quit".
    bool run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline(words, rest);
        if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
        if (command.empty() || command[0] == '#') return true;
        if (command == "append") {
            const std::string text = read_file(scenario / rest);
            {
                std::ofstream out(chat_log, std::ios::app | std::ios::binary);
                out << text;
            }
            const auto total = static_cast<int64_t>(line_count(read_file(chat_log)));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < deadline) {
                const auto state = db.get_parser_state(chat_log.string());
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
            clock.advance(std::chrono::microseconds(static_cast<int64_t>(std::stod(rest) * 1e6 + 0.5)));
        } else if (command == "tick") {
            if (timer) timer->fire();
        } else if (command == "target") {
            bus.publish(mob_target_changed_event, Json(rest));
        } else if (command == "tool") {
            bus.publish(active_tool_changed_event, Json(rest));
        } else if (command == "stop-session") {
            if (auto id = session_id()) bus.publish(hunt_session_stopped_event, Json{{"session_id", *id}});
        } else if (command == "end-hunt") {
            if (auto id = session_id()) bus.publish(hunt_end_requested_event, Json{{"session_id", *id}});
        } else if (command == "blacklist-changed") {
            bus.publish(loot_blacklist_changed_event);
        } else if (command == "rows") {
            print_rows(database);
        } else if (command == "quit") {
            app::_cleanup_workers(workers);
            return false;
        } else {
            throw std::runtime_error("unknown command: " + command);
        }
        return true;
    }
};

int run(int argc, char** argv) {
    CLI::App cli{"Hunt tracker harness"};
    std::string config_path, clock_text = "2024-05-01T12:00:00", loadout_cache, js_host, stats_path, scenario_dir,
                              work_dir;
    int utc_offset = 0, tick_ms = 1000, crash_at = 0;
    std::string commands_path;
    bool resume = false, trace = false, offline = false;
    cli.add_option("--config", config_path)->required();
    cli.add_option("--clock", clock_text);
    cli.add_option("--utc-offset", utc_offset);
    cli.add_option("--tick-ms", tick_ms);
    cli.add_option("--loadout-cache", loadout_cache);
    cli.add_option("--js-host", js_host, "the script helper of the real loadout calculator");
    cli.add_option("--stats", stats_path, "fixed figures instead of the calculator (wins over --js-host)");
    cli.add_option("--scenario", scenario_dir)->required();
    cli.add_option("--work", work_dir)->required();
    cli.add_flag("--resume", resume);
    cli.add_option("--crash-at-commit", crash_at);
    cli.add_flag("--trace-commits", trace);
    cli.add_flag("--offline", offline, "no data client (the tracker then runs as in headless mode)");
    cli.add_option("--commands", commands_path, "commands run after the steps instead of stdin's");
    CLI11_PARSE(cli, argc, argv);

    if (crash_at > 0 || trace) install_commit_hooks(crash_at, trace);
    log::init(false);
    AppPaths::init(false);
    const fs::path work = fs::absolute(work_dir);
    const fs::path scenario = fs::absolute(scenario_dir);
    fs::create_directories(work);

    AppConfigValues values = load_config(config_path);
    if (fs::exists(scenario / "settings.json")) {
        apply_config_json(Json::parse(read_file(scenario / "settings.json")), values);
    }
    values.chat_log_path = (work / "chat.log").string();
    values.database_path = (work / "hunt.db").string();
    AppConfig config(values);
    if (!fs::exists(work / "chat.log")) std::ofstream(work / "chat.log", std::ios::binary);

    test::FakeClock clock;
    const auto start = parse_hunt_time(clock_text);
    if (!start) throw std::runtime_error("--clock: not a time: " + clock_text);
    clock.set_utc(std::chrono::system_clock::time_point(*start));
    const auto local = *start + std::chrono::minutes(utc_offset);
    const auto local_seconds = std::chrono::floor<std::chrono::seconds>(local);
    clock.set_local(LocalDateTime{ChatTime::from_seconds(local_seconds.time_since_epoch().count()),
                                  static_cast<int>((local - local_seconds).count())});

    EventBus bus;
    Database db(work / "hunt.db", DatabaseOptions{std::chrono::milliseconds(5000), &clock});
    AppServices services(config, bus, db, clock, AppPaths::get());
    if (!offline) {
        api::DataClientOptions data_options;
        data_options.cache_dir = work / "cache";
        data_options.clock = &clock;
        services.set_data_client(std::make_shared<api::DataClient>(config, data_options));
    }

    Harness harness{config, bus, db, clock, scenario, work / "chat.log", work / "hunt.db", nullptr, nullptr, {}};
    std::vector<Subscription> printers;
    for (const auto* event : {&hunt_session_started_event, &hunt_encounter_started_event,
                              &hunt_encounter_ended_event, &hunt_session_updated_event, &hunt_started_event,
                              &hunt_ended_event, &hunt_split_event, &session_auto_timeout_event,
                              &open_encounter_updated_event, &session_loadout_updated_event}) {
        printers.emplace_back(bus, *event, [name = std::string(event->name)](const Json& payload) {
            print_line(write_json(Json{{"event", name}, {"payload", payload}}));
        });
    }
    std::atomic<bool> live{false};
    printers.emplace_back(bus, chat::catchup_complete_event, [&] {
        if (!live.exchange(true)) print_line("live");
    });

    app::AppWiring wiring;
    wiring.chat_watcher = chat::make_chat_log_watcher;
    wiring.hunt_tracker = [&](AppServices& s) {
        HuntTrackerOptions options;
        options.timing.tick_interval = std::chrono::milliseconds(tick_ms);
        options.timer_factory = [&harness] {
            auto timer = std::make_unique<ManualTickTimer>();
            harness.timer = timer.get();
            return timer;
        };
        if (!loadout_cache.empty()) options.cache_path = loadout_cache;
        if (!stats_path.empty()) {
            const Json stats = Json::parse(read_file(stats_path));
            options.evaluator_factory = [stats] { return std::make_unique<StatsFile>(stats); };
        } else if (!js_host.empty()) {
            // The program's own calculator, only with the helper named here
            // instead of the one beside this executable.
            loadout::ScriptEngineOptions engine;
            engine.host_program = fs::absolute(js_host);
            options.evaluator_factory = loadout_calculator_factory(
                s.settings(), s.has_data_client() ? s.data_client() : nullptr, std::move(engine));
        }
        return make_hunt_tracker(s, std::move(options));
    };
    // The tracker listens before the watcher's catch-up can complete.
    auto trackers = app::_start_hunt_tracker(services, wiring);
    if (trackers.empty()) return 1;
    harness.tracker = trackers.front();
    harness.workers = app::_start_chat_watcher(services, wiring);
    harness.workers.insert(harness.workers.end(), trackers.begin(), trackers.end());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!live && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!live) throw std::runtime_error("the watcher's catch-up did not complete");

    std::vector<std::string> steps;
    {
        std::ifstream in(scenario / "steps.txt");
        for (std::string line; std::getline(in, line);) steps.push_back(line);
    }
    const auto hold = std::find(steps.begin(), steps.end(), "hold");
    const auto first = resume ? (hold == steps.end() ? steps.end() : hold + 1) : steps.begin();
    const auto last = resume ? steps.end() : hold;
    for (auto step = first; step != last; ++step) {
        if (!harness.run(*step)) return 0;
    }
    const bool held = !resume && last != steps.end();
    if (held) print_line("hold");
    std::ifstream commands_file;
    if (!commands_path.empty()) commands_file.open(commands_path);
    std::istream& commands = commands_path.empty() ? std::cin : commands_file;
    for (std::string line; std::getline(commands, line);) {
        if (!harness.run(line)) return 0;
    }
    // Held without commands: the test ends the process here.
    while (held) std::this_thread::sleep_for(std::chrono::seconds(1));
    app::_cleanup_workers(harness.workers);
    return 0;
}

}  // namespace
}  // namespace vardant::hunt::harness

int main(int argc, char** argv) {
    try {
        return vardant::hunt::harness::run(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vardant-hunt-harness: %s\n", error.what());
        return 1;
    }
}
