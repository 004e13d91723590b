/*
 * Checks the option parser inside the test process, with string streams in place of stdout and
 * stderr. Accepted arguments give a filled options value and no output. Rejected ones and help
 * both leave the options empty, and differ in the exit status and in which stream gets the text: 2
 * with the error stream, 0 with the output stream.
 */
#include "client/app/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace vardant::app {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Parsed {
    ParsedCommandLine result;
    std::string out;
    std::string err;
};

// Puts the program name in front, since argument 0 is not an option, and reads both streams only
// after the parser has written to them.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "vardant");
    std::ostringstream out;
    std::ostringstream err;
    auto result = parse_command_line(static_cast<int>(args.size()), args.data(), out, err);
    return {result, out.str(), err.str()};
}

// Fields that a row does not name keep the defaults of CommandLine, so each row also checks that
// the other options were left alone.
struct GoodCase {
    std::vector<const char*> args;
    CommandLine expected;
};

TEST(CommandLine, AcceptsTheOptions) {
    const std::vector<GoodCase> cases = {
        {{}, {}},
        {{"--parse", "--headless"}, {.parse = true, .headless = true}},
        {{"--verbose", "--allow-multiple"}, {.verbose = true, .allow_multiple = true}},
        // Kept exactly as typed, with either spelling.
        {{"--config", "./sub/../c.json"}, {.config_path = "./sub/../c.json"}},
        {{"--config=x.json", "--headless"}, {.headless = true, .config_path = "x.json"}},
        // The last of several values wins.
        {{"--config", "a.json", "--config", "b.json"}, {.config_path = "b.json"}},
        {{"--headless", "--headless"}, {.headless = true}},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.args);
        // Must stop the test here, because the next line dereferences the optional; the parser's
        // error text tells why it was empty.
        ASSERT_TRUE(parsed.result.options.has_value()) << parsed.err;
        const CommandLine& got = *parsed.result.options;
        EXPECT_EQ(got.parse, c.expected.parse);
        EXPECT_EQ(got.headless, c.expected.headless);
        EXPECT_EQ(got.config_path, c.expected.config_path);
        EXPECT_EQ(got.verbose, c.expected.verbose);
        EXPECT_EQ(got.allow_multiple, c.expected.allow_multiple);
        EXPECT_EQ(parsed.out, "");
        EXPECT_EQ(parsed.err, "");
    }
}

TEST(CommandLine, RejectsWithUsageAndStatusTwo) {
    // Each row needs at least one argument, as the loop labels its failures with the first. The
    // fourth row shows that a bare -- does not let a positional argument through.
    const std::vector<std::vector<const char*>> cases = {
        {"--frobnicate"},
        {"--config"},
        {"positional"},
        {"--headless", "--", "positional"},
        {"--verb"},  // no abbreviations
        {"-config", "c.json"},
        // A flag given a value would otherwise pick a mode silently.
        {"--headless=false"},
        {"--headless=true"},
        {"--help=1"},
        // An option is never taken as the settings path.
        {"--config", "--headless"},
        {"--config", "-v"},
    };
    for (const auto& args : cases) {
        const auto parsed = parse(args);
        SCOPED_TRACE(args.front());
        EXPECT_FALSE(parsed.result.options.has_value());
        EXPECT_EQ(parsed.result.exit_status, 2);
        EXPECT_EQ(parsed.out, "");
        EXPECT_THAT(parsed.err, StartsWith("usage: vardant"));
        // The leading newline requires the error to start a line of its own after the usage text,
        // not to be run on to it.
        EXPECT_THAT(parsed.err, HasSubstr("\nvardant: error: "));
    }
}

TEST(CommandLine, HelpListsEveryOptionAndEndsWithStatusZero) {
    for (const char* flag : {"-h", "--help"}) {
        // Help comes after a valid option here, and still no options are returned, so --headless
        // on the same command line does not count.
        const auto parsed = parse({"--headless", flag});
        EXPECT_FALSE(parsed.result.options.has_value());
        EXPECT_EQ(parsed.result.exit_status, 0);
        EXPECT_EQ(parsed.err, "");
        EXPECT_THAT(parsed.out, StartsWith("usage: vardant"));
        for (const char* text : {"Vardant Desktop Client", "Batch parse chat.log and exit", "Run without GUI",
                                 "Path to config file", "Enable verbose logging", "Allow multiple instances",
                                 "--config PATH", "--allow-multiple"}) {
            EXPECT_THAT(parsed.out, HasSubstr(text));
        }
    }
}

}  // namespace
}  // namespace vardant::app
