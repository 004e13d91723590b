/*
 * Turns window options into command-line flags, starts the window program on a given display and
 * waits for its first line, which holds the window id. The caller gets the running process
 * together with the id, as text and as a number. A separate helper finds a program through PATH.
 */
#include "tests/support/fake_window.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/support/fixture_paths.h"

namespace vardant::test {

std::filesystem::path program_on_path(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // For "/usr/bin:/bin" the parts are 0 to 8 and 9 to 13, then start is 14 and the loop ends.
    // The <= lets an empty last entry count too; it yields the bare name, looked up in the current
    // folder.
    for (std::size_t start = 0; start <= folders.size();) {
        const auto end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    throw std::runtime_error(name + " is not on PATH");
}

FakeWindow start_fake_window(const std::string& display, const FakeWindowOptions& options) {
    std::vector<std::string> args{"--pos", std::to_string(options.x) + "," + std::to_string(options.y)};
    // A picture takes the place of size and colour, which are then not passed at all.
    if (!options.show_png.empty()) {
        args.insert(args.end(), {"--show", options.show_png});
    } else {
        args.insert(args.end(),
                    {"--size", std::to_string(options.width) + "x" + std::to_string(options.height),
                     "--color", options.color});
    }
    // Options left at their defaults add no flag; a title that is set but empty is still passed.
    if (options.title) args.insert(args.end(), {"--title", *options.title});
    if (options.type != "normal") args.insert(args.end(), {"--type", options.type});
    if (options.no_input) args.emplace_back("--no-input");
    if (options.hidden) args.insert(args.end(), {"--state", "hidden"});
    if (options.above) args.emplace_back("--above");
    if (options.pid != 0) args.insert(args.end(), {"--pid", std::to_string(options.pid)});
    if (options.log_input) args.emplace_back("--log-input");

    FakeWindow window;
    window.process = std::make_unique<ProcessRunner>(ProcessOptions{
        env_path("VARDANT_FAKE_WINDOW"), std::move(args), {{"DISPLAY", display}}, {}, options.commands});
    if (!window.process->wait_for_stdout("\n", std::chrono::seconds(20))) {
        throw std::runtime_error("the fake game window did not start: " + window.process->stderr_text());
    }
    const std::string out = window.process->stdout_text();
    if (out.rfind("ready ", 0) != 0) throw std::runtime_error("unexpected output: " + out);
    // Skips the six characters of "ready ": in "ready 4194305" with the line end at 13, the seven
    // characters from 6 are the id.
    window.id_text = out.substr(6, out.find('\n') - 6);
    // std::stoul reads base 10 here, so the program must print the id in decimal; it throws when
    // no digits come first.
    window.id = std::stoul(window.id_text);
    return window;
}

}  // namespace vardant::test
