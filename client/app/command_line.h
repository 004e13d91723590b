#pragma once
// The program's command line.
#include <iosfwd>
#include <optional>
#include <string>

namespace vardant::app {

struct CommandLine {
    bool parse = false;
    bool headless = false;
    // Kept exactly as typed: the windowed start-up saves to it.
    std::string config_path = "config.json";
    bool verbose = false;
    bool allow_multiple = false;
};

// Either the options, or the exit status of an early end: 0 after the help
// text went to `out`, 2 after a usage message went to `err`.
struct ParsedCommandLine {
    std::optional<CommandLine> options;
    int exit_status = 0;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace vardant::app
