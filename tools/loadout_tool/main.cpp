// vardant-loadout-tool: the loadout calculator by hand.
//   eval --scripts DIR --entities DIR --loadout FILE [--loadout FILE...] [--js-host PATH]
//        prints one line of statistics (JSON) per loadout, in order
//   strip FILE
//        prints the script text with its ES-module syntax removed
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "client/core/logger.h"
#include "client/loadout/loadout_bridge.h"
#include "client/loadout/loadout_calculator.h"
#include "client/loadout/loadout_entity_files.h"
#include "client/platform/file_system.h"

namespace {

using namespace vardant;

// Writes by length rather than up to a null character. The flush hands over each line at once, so
// results already computed are out even when a later loadout fails.
void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs the loadout calculator on files"};
    app.require_subcommand(1);

    std::string scripts;
    std::string entities_dir;
    std::vector<std::string> loadouts;
    std::string js_host;
    CLI::App* eval = app.add_subcommand("eval", "Evaluate loadouts with a script folder");
    eval->add_option("--scripts", scripts, "Script folder (default: the installed scripts)");
    eval->add_option("--entities", entities_dir, "Folder of the entity list files")->required();
    // A vector target lets the option be repeated. The files keep the order of the command line,
    // and the output lines follow it.
    eval->add_option("--loadout", loadouts, "Loadout record file (repeatable)")->required();
    eval->add_option("--js-host", js_host, "The vardant-js-host program (default: beside the executable)");

    std::string strip_file;
    CLI::App* strip = app.add_subcommand("strip", "Print a script with its module syntax removed");
    strip->add_option("file", strip_file, "Script file")->required();

    CLI11_PARSE(app, argc, argv);
    log::init(true);
    try {
        // A subcommand converts to true when it was the one chosen. Stripping returns before any
        // calculator is built, so it needs neither entities nor a script host.
        if (*strip) {
            // fputs adds no line end, so the output is the stripped text and nothing more.
            std::fputs(loadout::strip_esm(loadout::read_script_file(strip_file)).c_str(), stdout);
            return 0;
        }
        loadout::ScriptEngineOptions options;
        if (!js_host.empty()) options.host_program = js_host;
        // An option left out leaves its string empty. It then becomes an empty optional rather
        // than an empty path, and that is how the calculator is told to use its default folder.
        std::optional<std::filesystem::path> folder;
        if (!scripts.empty()) folder = scripts;
        // One calculator and one set of entities serve every loadout, so their set-up is paid for
        // once and not per file.
        loadout::LoadoutCalculator calculator(folder, options);
        const auto entities = loadout::read_entity_folder(entities_dir);
        // The first file that fails to read, parse or evaluate throws out of the loop. The lines
        // before it stay printed, the files after it are not tried, and the status is 1.
        for (const auto& file : loadouts) {
            const Json record = Json::parse(platform::read_file_bytes(file));
            print_line(write_json(loadout::loadout_stats_to_json(calculator.evaluate(record, entities))));
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vardant-loadout-tool: %s\n", failure.what());
        return 1;
    }
}
