// The fake web service as a program, for manual runs and tests across processes:
//   vardant-fake-service --port N [--fixtures DIR] [--releases DIR] [--token T]... [--oauth]
// prints "listening on 127.0.0.1:PORT" first, then "<METHOD> <target> <status>"
// per request, and stops on SIGINT or SIGTERM.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#include "client/platform/stop_signal.h"
#include "tests/fake_service/fake_service.h"
#include "tests/fake_service/oauth_routes.h"
#include "tests/fake_service/release_routes.h"
#include "tests/support/fake_service_process.h"

// Tokens, optional routes and the observer are all in place before start(), so the first request
// already meets the complete service. Returns 1 when start() throws and 0 after a requested stop.
int main(int argc, char** argv) {
    CLI::App app{"Fake Vardant web service"};
    int port = 0;
    std::string fixtures;
    std::vector<std::string> tokens;
    app.add_option("--port", port, "Port on 127.0.0.1 (0: any free one)");
    std::string releases;
    app.add_option("--fixtures", fixtures, "Fixture folder (default: the tests' service fixtures)");
    app.add_option("--releases", releases, "Release folders of the update routes, one per platform");
    app.add_option("--token", tokens, "A token with every scope (repeatable)");
    bool oauth = false;
    app.add_flag("--oauth", oauth, "Serve the browser sign-in too (authorize, token, revoke)");
    // The macro returns from main by itself on --help or a bad argument, so nothing below runs
    // then.
    CLI11_PARSE(app, argc, argv);

    auto& stop = vardant::platform::StopSignal::install();
    vardant::fake::FakeServiceOptions options;
    options.fixtures_dir = fixtures;
    vardant::fake::FakeService service(options);
    for (const auto& token : tokens) service.add_token(token);
    if (!releases.empty()) vardant::fake::add_release_routes(service, releases);
    if (oauth) vardant::fake::add_oauth_routes(service);
    // Shared by the observer and the listening line below, so that their output lines do not run
    // into each other.
    std::mutex output;
    service.set_request_observer([&output](const vardant::fake::RecordedRequest& request, int status) {
        std::lock_guard lock(output);
        // std::endl flushes, so a process reading through a pipe sees each line at once instead of
        // when a buffer fills.
        std::cout << request.method << ' ' << request.target << ' ' << status << std::endl;
    });
    try {
        service.start(port);
    } catch (const std::exception& error) {
        std::cerr << error.what() << std::endl;
        return 1;
    }
    {
        std::lock_guard lock(output);
        // Asks the service for the port, because with --port 0 the real number is known only after
        // start().
        std::cout << vardant::test::kFakeServiceListening << service.port() << std::endl;
    }
    // What wait() returns ends the loop, not the one second; a timeout just starts another wait.
    while (!stop.wait(std::chrono::seconds(1))) {
    }
    service.stop();
    return 0;
}
