// vardant-hunt-harness: the real chat-log watcher and the real hunt tracker on
// a fake clock, driven by commands from a scenario's steps.txt and stdin.
// Prints one JSON line per hunt event, "live" after the first catch-up, and
// on "rows" every hunt table without ids (parents named by start time).
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/logger.h"
#include "tests/core/database/sqlite_observer.h"
#include "tests/hunt/harness/commit_hooks.h"
#include "tests/hunt/harness/harness_run.h"

namespace vardant::hunt::harness {
namespace {

namespace fs = std::filesystem;

// The hunt tables in the form of a scenario's expected_rows.txt.
void print_rows(const fs::path& database) {
    test::SqliteObserver db(database);
    // Ids differ from run to run, so each query joins to the parent and shows its start time
    // instead. Rounding to 9 or 12 decimals hides floating-point noise, and the ORDER BY clauses
    // keep the output comparable as text. The merge links are reduced to 0 or 1 by IS NOT NULL.
    // Encounters take their hunt through a LEFT JOIN, so one without a hunt still appears, with a
    // null hunt start, whereas an inner join would drop it.
    const std::pair<const char*, const char*> tables[] = {
        {"hunt_sessions",
         "SELECT start_time, end_time, loadout_id, primary_mob, notes FROM hunt_sessions "
         "ORDER BY start_time"},
        {"hunts",
         "SELECT s.start_time, h.start_time, h.end_time, h.primary_mob, h.location_label, "
         "round(h.total_cost, 9) FROM hunts h JOIN hunt_sessions s ON s.id = h.session_id "
         "ORDER BY h.start_time, h.rowid"},
        {"mob_encounters",
         "SELECT s.start_time, h.start_time, e.mob_name, e.mob_name_source, e.start_time, e.end_time, "
         "e.damage_dealt, e.damage_taken, e.heals_received, e.loot_total_ped, e.shots_fired, "
         "e.critical_hits, "
         "round(e.cost, 9), e.confidence, e.player_avoids, e.target_avoids, e.mob_misses, e.deflects, "
         "e.blocks, "
         "e.is_global, e.is_hof, e.outcome, e.death_count, e.killed_by_mob, e.is_open_ended, "
         "e.merged_into IS NOT NULL, e.merged_from IS NOT NULL FROM mob_encounters e "
         "JOIN hunt_sessions s ON s.id = e.session_id LEFT JOIN hunts h ON h.id = e.hunt_id "
         "ORDER BY e.start_time, e.rowid"},
        {"encounter_tool_stats",
         "SELECT e.start_time, t.tool_name, t.shots_fired, t.damage_dealt, t.critical_hits "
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
        {"session_loadouts",
         "SELECT s.start_time, l.timestamp, l.weapon_name, l.cost_per_shot, l.damage_min, "
         "l.damage_max, l.source, l.crit_damage FROM session_loadouts l "
         "JOIN hunt_sessions s ON s.id = l.session_id ORDER BY l.timestamp, l.id"},
    };
    for (const auto& [name, sql] : tables) {
        // The heading is printed even for an empty table. rows_block() in the test helpers starts
        // at "[hunt_sessions]", so that table has to stay first.
        print_line(std::string("[") + name + "]");
        for (const auto& row : db.rows(sql)) print_line(row);
    }
}

int run(int argc, char** argv) {
    CLI::App cli{"Hunt tracker harness"};
    HarnessOptions options;
    add_harness_options(cli, options, true);
    int crash_at = 0;
    std::string commands_path;
    bool resume = false, trace = false;
    cli.add_flag("--resume", resume);
    cli.add_option("--crash-at-commit", crash_at);
    cli.add_flag("--trace-commits", trace);
    cli.add_option("--commands", commands_path, "commands run after the steps instead of stdin's");
    CLI11_PARSE(cli, argc, argv);

    // Has to run before HarnessRun is built, because its constructor opens the database. With
    // neither option given, no hook is installed.
    if (crash_at > 0 || trace) install_commit_hooks(crash_at, trace);
    log::init(false);
    AppPaths::init(false);
    HarnessRun harness(options);
    // Returns after the catch-up is complete, so the first step already meets a live tracker.
    harness.start();
    // "rows" prints the tables; every other command is the shared harness's.
    const auto run_line = [&](const std::string& line) {
        // Compares the whole line: "rows" with a trailing space would go on to the harness and be
        // refused as an unknown command.
        if (line == "rows") {
            print_rows(harness.database_path());
            return true;
        }
        return harness.run(line);
    };

    const fs::path scenario = fs::absolute(options.scenario_dir);
    std::vector<std::string> steps;
    {
        // A scenario without steps.txt has no steps, and the run goes straight to the commands.
        std::ifstream in(scenario / "steps.txt");
        for (std::string line; std::getline(in, line);) steps.push_back(line);
    }
    // "hold" splits the steps between two runs. For the steps a, b, hold, c, a first run does a
    // and b, and a run with --resume does c. Without a "hold" the first run does them all and a
    // resumed one does none.
    const auto hold = std::find(steps.begin(), steps.end(), "hold");
    const auto first = resume ? (hold == steps.end() ? steps.end() : hold + 1) : steps.begin();
    const auto last = resume ? steps.end() : hold;
    for (auto step = first; step != last; ++step) {
        // False means "quit", after which the workers are already stopped.
        if (!run_line(*step)) return 0;
    }
    // True only in a first run that stopped at a "hold". Printing the word tells the reader of the
    // output that the steps before it are done.
    const bool held = !resume && last != steps.end();
    if (held) print_line("hold");
    std::ifstream commands_file;
    if (!commands_path.empty()) commands_file.open(commands_path);
    // Commands come from one source, never both: with --commands given, stdin is not read. The end
    // of the input ends the loop like a normal finish.
    std::istream& commands = commands_path.empty() ? std::cin : commands_file;
    for (std::string line; std::getline(commands, line);) {
        if (!run_line(line)) return 0;
    }
    // Held without commands: the test ends the process here.
    while (held) std::this_thread::sleep_for(std::chrono::seconds(1));
    // Reached only when not held; a held process stays in the loop above after its commands run
    // out, unless one of them was "quit".
    harness.stop();
    return 0;
}

}  // namespace
}  // namespace vardant::hunt::harness

int main(int argc, char** argv) {
    try {
        return vardant::hunt::harness::run(argc, argv);
    } catch (const std::exception& error) {
        // By now the stack is unwound, so a fully built harness has stopped its workers. Exit code
        // 1 stays distinct from the 86 of a chosen crash.
        std::fprintf(stderr, "vardant-hunt-harness: %s\n", error.what());
        return 1;
    }
}
