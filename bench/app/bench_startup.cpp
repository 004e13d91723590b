// Time from exec to "Running headless" of the real program, from a package
// folder of its own.
#include "tests/support/fixture_paths.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>

namespace {

void BM_ExecToRunningHeadless(benchmark::State& state) {
    vardant::test::TempDir folder;
    // The program gets a package, a home and a working folder inside the temporary directory, so
    // settings of the real user play no part.
    const vardant::test::ProcessOptions options{vardant::test::private_package(folder / "package"),
                                                {"--headless"},
                                                {{"HOME", folder.path().string()}},
                                                folder.path()};
    for (auto _ : state) {
        // Taken before the runner is created, so starting the process is included.
        const auto started = std::chrono::steady_clock::now();
        vardant::test::ProcessRunner vardant(options);
        if (!vardant.wait_for_stdout("Running headless... Press Ctrl+C to stop.")) {
            state.SkipWithError("the program did not reach the headless loop");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        // The time is set before the stop signal, so shutdown is not measured.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        vardant.send_signal(SIGTERM);
        // Waits for the exit so that the next start does not overlap with this run in the same
        // folder.
        vardant.wait_for_exit();
    }
}
BENCHMARK(BM_ExecToRunningHeadless)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
