/*
 * Turns the argument list into a CommandLine, or into an exit status once help or a usage error
 * has been written. One option table feeds the parser, the usage line, the help text and the
 * misuse check, so these agree. The misuse check runs on the raw arguments before the library
 * parses them.
 */
#include "client/app/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <ostream>
#include <string_view>

namespace vardant::app {
namespace {

constexpr const char* PROGRAM = "vardant";
constexpr const char* DESCRIPTION = "Vardant Desktop Client";
constexpr const char* HELP_NAMES = "-h,--help";
constexpr const char* HELP_SHOWN = "-h, --help";
constexpr const char* HELP_TEXT = "Show this help message and exit";

// One of flag and value is set in each row and the other is null; the code picks the kind of
// option by testing flag.
struct OptionRow {
    const char* name;
    const char* help;
    bool CommandLine::*flag;          // a flag ...
    std::string CommandLine::*value;  // ... or an option with one value
    const char* value_name;
};

// Row order is also the order in the usage line and the help text.
constexpr OptionRow OPTIONS[] = {
    {"--parse", "Batch parse chat.log and exit", &CommandLine::parse, nullptr, nullptr},
    {"--headless", "Run without GUI", &CommandLine::headless, nullptr, nullptr},
    {"--config", "Path to config file", nullptr, &CommandLine::config_path, "PATH"},
    {"--verbose", "Enable verbose logging", &CommandLine::verbose, nullptr, nullptr},
    {"--allow-multiple", "Allow multiple instances", &CommandLine::allow_multiple, nullptr, nullptr},
};

std::string shown_name(const OptionRow& row) {
    return row.value_name ? std::string(row.name) + " " + row.value_name : row.name;
}

std::string usage_line() {
    std::string line = std::string("usage: ") + PROGRAM + " [-h]";
    for (const auto& row : OPTIONS) line += " [" + shown_name(row) + "]";
    return line;
}

// The longest name sets the column. "--allow-multiple" has 16 characters, so "--parse" with 7 is
// followed by 16 - 7 + 2 = 11 spaces. As width is the maximum, the unsigned subtraction cannot
// wrap.
void write_help(std::ostream& out) {
    size_t width = std::string_view(HELP_SHOWN).size();
    for (const auto& row : OPTIONS) width = std::max(width, shown_name(row).size());
    auto write_row = [&](const std::string& name, const char* help) {
        out << "  " << name << std::string(width - name.size() + 2, ' ') << help << '\n';
    };
    out << usage_line() << "\n\n" << DESCRIPTION << "\n\noptions:\n";
    write_row(HELP_SHOWN, HELP_TEXT);
    for (const auto& row : OPTIONS) write_row(shown_name(row), row.help);
}

bool is_flag_name(std::string_view name) {
    // The help flag has no row in OPTIONS, so it is tested apart.
    if (name == "--help") return true;
    return std::any_of(std::begin(OPTIONS), std::end(OPTIONS),
                       [&](const OptionRow& row) { return row.flag && name == row.name; });
}

// What the parser library would let through but should not: a value given to
// a flag ("--headless=false" would silently pick another mode) and an option
// taken as the value of --config.
std::optional<std::string> find_misuse(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view token = argv[i];
        // Tokens after a bare "--" are not options, so the scan stops there.
        if (token == "--") break;
        const auto equals = token.find('=');
        // For "--headless=false" the name is "--headless" and the value "false", which is refused;
        // "--config=x" passes because --config is not a flag.
        if (token.starts_with("--") && equals != std::string_view::npos &&
            is_flag_name(token.substr(0, equals))) {
            return "argument " + std::string(token.substr(0, equals)) + ": ignored explicit argument '" +
                   std::string(token.substr(equals + 1)) + "'";
        }
        if (token == "--config" && i + 1 < argc) {
            const std::string_view next = argv[i + 1];
            // A lone "-" is accepted as a value. A --config at the very end is left for the parser
            // to reject.
            if (next.size() > 1 && next.front() == '-') return "argument --config: expected one argument";
        }
    }
    return std::nullopt;
}

ParsedCommandLine usage_error(std::ostream& err, const std::string& message) {
    err << usage_line() << '\n' << PROGRAM << ": error: " << message << '\n';
    return {std::nullopt, 2};
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
    if (auto misuse = find_misuse(argc, argv)) return usage_error(err, *misuse);

    // The parser writes straight into this object, so options not given keep their defaults.
    CommandLine options;
    CLI::App parser(DESCRIPTION, PROGRAM);
    parser.set_help_flag(HELP_NAMES, HELP_TEXT);
    for (const auto& row : OPTIONS) {
        if (row.flag) {
            parser.add_flag(row.name, options.*row.flag, row.help)->disable_flag_override();
        } else {
            // A repeated option is no error: "--config a --config b" yields b.
            parser.add_option(row.name, options.*row.value, row.help)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        }
    }
    try {
        parser.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so its handler must come first; otherwise a request
        // for help would end as a usage error with status 2.
        write_help(out);
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        return usage_error(err, error.what());
    }
    return {options, 0};
}

}  // namespace vardant::app
