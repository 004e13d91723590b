#pragma once
// The fake web service as a program of its own, for tests whose client runs
// in another process or outlives the service: started on a free port with the
// fixtures' answers, ready once it listens. Its standard output then carries
// one "<METHOD> <target> <status>" line per request.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process_runner.h"

namespace vardant::test {

// The program's first line, followed by its port.
inline constexpr std::string_view kFakeServiceListening = "listening on 127.0.0.1:";

class FakeServiceProcess {
public:
    // Each token is accepted with every scope. Throws std::runtime_error when
    // the program does not listen within `deadline`.
    // `fixtures` empty: the tests' "service" fixtures.
    explicit FakeServiceProcess(const std::vector<std::string>& tokens = {},
                                std::chrono::milliseconds deadline = std::chrono::seconds(10),
                                const std::filesystem::path& fixtures = {});

    int port() const { return port_; }
    // "http://127.0.0.1:PORT"; the public data API answers under "/pub".
    std::string site_base() const;

    // True once the program printed `line` as a whole line.
    bool wait_for_line(std::string_view line, std::chrono::milliseconds deadline = std::chrono::seconds(10));
    ProcessRunner& process() { return process_; }

private:
    ProcessRunner process_;
    int port_ = 0;
};

}  // namespace vardant::test
