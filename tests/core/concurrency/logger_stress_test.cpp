/*
 * Four threads log warnings while a fifth keeps reading the ring of recent lines. After all have
 * been joined, one loop checks the sink's lines and the captured stdout in the same way.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/logger.h"
#include "client/core/thread.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_home.h"

namespace vardant {
namespace {

// Lines from several threads arrive whole, once each, in each thread's order,
// on stdout and in other sinks; the ring stays at 50 whole lines while read.
TEST(LoggerStress, LinesFromManyThreadsNeverInterleave) {
    test::ScopedHome home;
    log::init(false);  // warnings show at every level the process may have set
    test::LogCapture capture;
    ::testing::internal::CaptureStdout();
    constexpr int threads = 4;
    constexpr int lines = 150;

    std::vector<ThreadHandle> writers;
    for (int t = 0; t < threads; ++t) {
        writers.push_back(start_thread("log-writer", [t] {
            log::Logger& logger = log::get_logger("Stress" + std::to_string(t));
            // The message contains a real line break, which must come out as the text \x0a so that
            // one message stays one line.
            for (int i = 0; i < lines; ++i) logger.warning("line {} of\n{}", i, t);
        }));
    }
    auto reader = start_thread("log-reader", [] {
        for (int i = 0; i < 200; ++i) {
            for (const auto& line : log::get_recent_logs()) {
                ASSERT_EQ(line.rfind("[Vardant.", 0), 0u) << line;
            }
            (void)log::get_logger("Stress0");
        }
    });
    for (auto& writer : writers) writer.join();
    reader.join();

    std::vector<std::string> printed;
    // Taken after the joins, so the captured output holds everything the writers printed.
    std::istringstream out(::testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(out, line);) printed.push_back(line);
    for (const auto& seen : {capture.lines(), printed}) {
        std::map<std::string, int> next_of;
        int ours = 0;
        for (const auto& line : seen) {
            if (line.rfind("[Vardant.Stress", 0) != 0) continue;
            ++ours;
            // Keeps the closing bracket, as in "[Vardant.Stress2]". The thread number is read as
            // one character, so `threads` may not exceed 10.
            const std::string name = line.substr(0, line.find(']') + 1);
            const std::string thread = name.substr(std::string("[Vardant.Stress").size(), 1);
            // Each name's counter starts at 0, so a lost, repeated or swapped line breaks the
            // match from there on.
            EXPECT_EQ(line, name + " line " + std::to_string(next_of[name]++) + " of\\x0a" + thread);
        }
        // Catches lines missing at the end of a thread's output, which the running numbers cannot
        // show.
        EXPECT_EQ(ours, threads * lines);
    }
    EXPECT_EQ(log::get_recent_logs().size(), 50u);
}

}  // namespace
}  // namespace vardant
