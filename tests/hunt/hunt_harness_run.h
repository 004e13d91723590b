/*
 * Puts together the arguments, config file, environment and folder for starting the harness as a
 * separate process, and cuts the table dump out of what it printed. The offline form is the base;
 * the calculator form writes its own config first, then takes the base and swaps the fixed figures
 * for the script helper. Both keep their state under the folder passed in, so two runs given the
 * same folder share one log and one database, which is what a crash and its resumed run need.
 */
#pragma once
// Runs vardant-hunt-harness on a scenario of tests/fixtures/hunt/scenarios:
// offline with the fixed calculator figures of hunt-ranged, or on the fake
// service with the real calculator behind $VARDANT_JS_HOST.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/json.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace vardant::hunt {

inline std::filesystem::path scenario_dir(const std::string& name) {
    return test::fixtures_dir() / "hunt" / "scenarios" / name;
}

inline test::ProcessOptions harness_run(const std::filesystem::path& folder, const std::string& scenario,
                                        std::vector<std::string> extra = {}) {
    const auto config = folder / "c.json";
    // Written only when absent, so a config the caller has put there beforehand is kept.
    if (!std::filesystem::exists(config)) test::write_file(config, "{}");
    std::vector<std::string> args{"--config",
                                  config.string(),
                                  "--offline",
                                  "--loadout-cache",
                                  (test::fixtures_dir() / "hunt" / "loadouts.json").string(),
                                  "--stats",
                                  (test::fixtures_dir() / "hunt" / "expected" / "ranged_stats.json").string(),
                                  "--scenario",
                                  scenario_dir(scenario).string(),
                                  "--work",
                                  (folder / "work").string()};
    // The caller's options go after the fixed ones, for instance "--resume" or "--commands" with
    // its path.
    args.insert(args.end(), extra.begin(), extra.end());
    return test::ProcessOptions{
        test::env_path("HUNT_HARNESS"), std::move(args), {{"HOME", folder.string()}}, folder};
}

// The real calculator over the contract scripts, its reference lists from the
// fake at `site_base` (both bases on it).
inline test::ProcessOptions calculator_harness_run(const std::filesystem::path& folder,
                                                   const std::string& scenario,
                                                   const std::string& site_base) {
    const auto scripts = test::fixtures_dir() / "loadout" / "scripts" / "contract";
    // Must come before the harness_run() call below, which would otherwise write an empty config.
    test::write_file(folder / "c.json", write_json(Json{{"api_base_url", site_base + "/pub"},
                                                        {"vardant_base_url", site_base},
                                                        {"js_utils_path", scripts.string()}}));
    test::ProcessOptions options =
        harness_run(folder, scenario, {"--js-host", test::env_path("VARDANT_JS_HOST").string()});
    std::erase(options.args, std::string("--offline"));
    const auto stats = std::find(options.args.begin(), options.args.end(), std::string("--stats"));
    // Removes the option and the path after it. Left in, --stats would win over --js-host and the
    // calculator would never run. harness_run() puts the pair in on each call, so the search finds
    // it and `stats + 2` stays in range.
    options.args.erase(stats, stats + 2);
    return options;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines from "[hunt_sessions]" on, as the harness prints the tables.
inline std::string rows_block(const std::string& output) {
    std::string block;
    bool in = false;
    std::size_t at = 0;
    while (at < output.size()) {
        // A last line without a newline is taken as well and gets one: "live\n[hunt_sessions]\nx"
        // gives "[hunt_sessions]\nx\n".
        const auto end = output.find('\n', at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? output.size() : end + 1;
        if (line == "[hunt_sessions]") in = true;
        // Event lines can fall between the rows, as they are printed from other threads; they
        // start with "{" and are dropped, as are lines starting with "[Vardant.". Table headings
        // such as "[hunts]" pass. `in` is never reset, so a second dump in the same output is
        // added to the block.
        if (!in || line.rfind("[Vardant.", 0) == 0 || line.rfind("{", 0) == 0) continue;
        block += line + "\n";
    }
    return block;
}

}  // namespace vardant::hunt
