/*
 * Starts the fake service as a child process and learns its port from the first line it prints.
 * Construction either ends with a known port or throws, so the other methods can rely on it. Later
 * output is used to wait for request lines.
 */
#include "tests/support/fake_service_process.h"

#include <stdexcept>

#include "client/core/numbers.h"
#include "tests/support/fixture_paths.h"

namespace vardant::test {
namespace {

// Port 0 lets the system choose a free one, so several services can run side by side. Each token
// gets its own flag.
ProcessOptions fake_service_options(const std::vector<std::string>& tokens,
                                    const std::filesystem::path& fixtures) {
    ProcessOptions options;
    options.program = fake_service_binary();
    options.args = {"--port", "0", "--fixtures",
                    (fixtures.empty() ? fixture_path("service") : fixtures).string()};
    for (const auto& token : tokens) {
        options.args.push_back("--token");
        options.args.push_back(token);
    }
    return options;
}

}  // namespace

FakeServiceProcess::FakeServiceProcess(const std::vector<std::string>& tokens,
                                       std::chrono::milliseconds deadline,
                                       const std::filesystem::path& fixtures)
    : process_(fake_service_options(tokens, fixtures)) {
    // The port is known once the whole first line arrived.
    process_.wait_for_stdout("\n", deadline);
    // The result of the wait is not looked at: after a timeout this text has no line end, no port
    // is parsed and the throw below reports it.
    const std::string out = process_.stdout_text();
    const auto end = out.find('\n');
    // Checks the prefix first, then parses what lies between it and the line end. With a prefix of
    // 23 characters and the line end at 28, the five characters from 23 are the port.
    const auto port = out.rfind(kFakeServiceListening, 0) == 0 && end != std::string::npos
                          ? parse_int(std::string_view(out).substr(kFakeServiceListening.size(),
                                                                   end - kFakeServiceListening.size()))
                          : std::nullopt;
    if (!port) {
        throw std::runtime_error("the fake service did not start: \"" + out + "\" " + process_.stderr_text());
    }
    port_ = static_cast<int>(*port);
}

std::string FakeServiceProcess::site_base() const { return "http://127.0.0.1:" + std::to_string(port_); }

// The line ends on both sides keep a match from being part of a longer line.
bool FakeServiceProcess::wait_for_line(std::string_view line, std::chrono::milliseconds deadline) {
    // Every line but the first follows a line end.
    return process_.wait_for_stdout("\n" + std::string(line) + "\n", deadline);
}

}  // namespace vardant::test
