// chatlog_generator --output FILE --size BYTES [--seed N] [--crlf]
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "bench/chat_parser/chat_log_generator.h"

int main(int argc, char** argv) {
    CLI::App app{"Writes a seeded, game-like chat log"};
    std::string output;
    int64_t size = 0;
    uint64_t seed = 1;
    bool crlf = false;
    app.add_option("--output", output, "File to write")->required();
    // A negative size is rejected while the arguments are read, before the output file is touched.
    app.add_option("--size", size, "Largest size in bytes")->required()->check(CLI::NonNegativeNumber);
    app.add_option("--seed", seed, "Seed; the same seed gives the same bytes");
    app.add_flag("--crlf", crlf, "End lines with CR LF instead of LF");
    // Returns from main by itself when the arguments are wrong or help was asked for, so nothing
    // is written then.
    CLI11_PARSE(app, argc, argv);
    try {
        const int64_t lines = vardant::bench::write_chat_log(output, size, seed, crlf);
        // The line count goes to standard output and errors go to standard error, so a script can
        // read the count alone.
        std::cout << lines << " lines\n";
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        // Reached when the file cannot be created or written; what was written until then stays on
        // disk.
        return 1;
    }
    return 0;
}
