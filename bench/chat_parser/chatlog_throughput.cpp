// chatlog_throughput [--size BYTES] [--seed N] [--work DIR] [--vardant PATH]
//
// The chat-log pipeline against the physical floor: a generated log (1 GB by
// default) is read once to warm the page cache, then `wc -l`, the text
// pipeline alone (rows discarded), `vardant --parse` on a fresh database and
// the headless catch-up are timed on it; then the stop latency of a headless
// catch-up and the live latency from an appended line to its bus event.
// Figures are printed, never asserted.
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <thread>
#include <vector>

#include "bench/chat_parser/chat_log_generator.h"
#include "bench/chat_parser/discarding_row_store.h"
#include "client/chat_parser/chat_log_lines.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/chat_parser/line_parser.h"
#include "client/chat_parser/message_classifier.h"
#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/utf8.h"
#include "client/platform/process_runner.h"
#include "client/platform/spawn.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

using namespace vardant::chat;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Linux gives ru_maxrss in KiB. It is a highest value that never falls, and for RUSAGE_CHILDREN it
// is that of the largest child already waited for, not a sum.
long peak_rss_mib(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss / 1024;
}

void write_settings(const fs::path& folder, const fs::path& log) {
    // The doubled braces are fmt's way to write one brace. The stream is a temporary, so the file
    // is closed at the end of the statement, before a program is started on it.
    std::ofstream(folder / "c.json") << fmt::format(R"({{"chat_log_path": "{}", "database_path": "{}"}})",
                                                    log.string(), (folder / "db.sqlite").string());
}

// Reads the child's output until `text` appears; false at its end.
bool read_until(int fd, std::string& output, std::string_view text) {
    char buffer[65536];
    // Searches everything collected so far, so a text split between two reads is still found.
    while (output.find(text) == std::string::npos) {
        const ssize_t got = ::read(fd, buffer, sizeof(buffer));
        // Zero is the end of the output and a negative value an error; both end the wait.
        if (got <= 0) return false;
        output.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// Collects the child's remaining output and its exit status. Reading to the end comes first: a
// child that still writes into a full pipe would block and never exit.
int finish(const vardant::platform::SpawnedChild& child, std::string& output) {
    // This text is not expected in the output, so the call reads until the child closes its end.
    read_until(child.stdout_fd, output, "\x01never");
    ::close(child.stdout_fd);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
    return status;
}

// Starts the program with its home, working folder and settings in the given folder. The caller
// owns the returned pid and pipe and has to pass them to finish.
vardant::platform::SpawnedChild start_headless(const fs::path& vardant, const fs::path& folder) {
    vardant::platform::SpawnOptions options;
    options.capture_stdout = true;
    options.working_dir = folder.string();
    options.environment = {{"HOME", folder.string()}};
    return vardant::platform::spawn(
        {vardant.string(), "--headless", "--verbose", "--config", (folder / "c.json").string()}, options);
}

// The floor for the other figures. It includes starting the process, which hardly matters on a
// large log but does on a small one.
double time_wc(const fs::path& log) {
    const auto start = Clock::now();
    vardant::platform::run_process({"wc", "-l", log.string()}, std::chrono::minutes(10));
    return seconds_since(start);
}

// Runs reading, decoding, parsing and classifying in this process, without a database. The number
// of lines goes back through the parameter, and main uses it for the rates of the other rows too.
double time_text_pipeline(const fs::path& log, int64_t& lines) {
    vardant::EventBus bus;
    vardant::bench::DiscardingRowStore store;
    vardant::chat::MessageClassifier classifier(bus, store);
    vardant::chat::LineParser parser;
    std::string decoded;
    const auto start = Clock::now();
    auto file = vardant::chat::ChatLogFile::open(log);
    vardant::chat::ChatLogLineReader reader(*file, 0);
    vardant::chat::ChatLogLine line;
    lines = 0;
    while (reader.next(line)) {
        ++lines;
        // The same buffer is used for each line, so its memory is reused in place of a new
        // allocation per line.
        vardant::decode_utf8_lossy(line.bytes, decoded);
        // Lines is raised before this, so line numbers start at 1.
        if (auto parsed = parser.parse(decoded, lines)) classifier.classify_and_handle(*parsed);
    }
    // Completes what the classifier may still hold back at the end of the log, and so belongs
    // inside the measured time.
    classifier.flush();
    return seconds_since(start);
}

double time_batch_parse(const fs::path& vardant, const fs::path& folder) {
    const auto start = Clock::now();
    const auto result = vardant::platform::run_process(
        {vardant.string(), "--parse", "--config", (folder / "c.json").string()}, std::chrono::minutes(30));
    // A failed run would give a meaningless short time, so it ends the whole measurement with the
    // program's own error text.
    if (result.exit_status != 0) throw std::runtime_error("--parse failed: " + result.stderr_text);
    return seconds_since(start);
}

double time_headless_catch_up(const fs::path& vardant, const fs::path& folder) {
    const auto start = Clock::now();
    auto child = start_headless(vardant, folder);
    std::string output;
    const bool complete = read_until(child.stdout_fd, output, "[Vardant.Watcher] Catch-up complete");
    // Taken before the stop signal, so shutdown is not part of the figure.
    const double elapsed = seconds_since(start);
    ::kill(child.pid, SIGTERM);
    // Runs before the check below, so the child is collected even when the catch-up failed, and
    // its full output is there for the error message.
    finish(child, output);
    if (!complete) throw std::runtime_error("the catch-up did not complete:\n" + output);
    return elapsed;
}

// Measures from the signal to the collected exit while the program is busy. The log has to be
// large enough for the catch-up to last longer than the two-second wait; otherwise an idle program
// is stopped.
double time_stop_during_catch_up(const fs::path& vardant, const fs::path& folder) {
    auto child = start_headless(vardant, folder);
    std::string output;
    read_until(child.stdout_fd, output, "[Vardant.Watcher] Catching up on new lines...");
    // Well into the catch-up.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // The clock starts right before the signal; finish then returns only after the output has
    // ended and the child is gone.
    const auto start = Clock::now();
    ::kill(child.pid, SIGTERM);
    finish(child, output);
    return seconds_since(start);
}

// Appends lines at 20 per second and measures append -> bus callback.
std::vector<double> live_latencies_ms(const fs::path& folder, int count) {
    const fs::path log = folder / "live.log";
    // Creates an empty log, so the watcher has nothing old to read and each event comes from a
    // line appended below.
    std::ofstream(log).close();
    vardant::AppConfigValues values;
    values.chat_log_path = log.string();
    vardant::AppConfig config(values);
    vardant::EventBus bus;
    vardant::Database db(folder / "live.sqlite");
    std::atomic<int> received{0};
    // Sized in advance, so the callback stores into an existing slot and does not allocate.
    std::vector<Clock::time_point> arrivals(static_cast<size_t>(count));
    vardant::Subscription subscription(bus, vardant::chat::skill_gain_event,
                                       [&](const vardant::chat::SkillGainEvent&) {
                                           // The arrival time is stored before the counter is
                                           // raised. The waiting loop reads a slot only once the
                                           // counter has passed it, so it sees a finished value
                                           // even if the callback runs on another thread.
                                           const int index = received.load();
                                           if (index < count)
                                               arrivals[static_cast<size_t>(index)] = Clock::now();
                                           received.store(index + 1);
                                       });
    vardant::chat::ChatLogWatcher watcher(config, bus, db);
    std::atomic<bool> caught_up{false};
    // Subscribed before the watcher starts, so a catch-up that ends at once is not missed.
    vardant::Subscription done(bus, vardant::chat::catchup_complete_event, [&] { caught_up = true; });
    watcher.start();
    while (!caught_up.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<double> latencies;
    std::ofstream out(log, std::ios::app);
    for (int i = 0; i < count; ++i) {
        // Taken before the line is formatted, so formatting and flushing are part of the latency.
        const auto sent = Clock::now();
        out << fmt::format("2024-05-01 12:{:02}:{:02} [System] [] You have gained 0.5 Bravado\n", i / 60,
                           i % 60)
            << std::flush;
        // Gives up on a line after two seconds, so a lost event cannot hang the program.
        while (received.load() <= i && seconds_since(sent) < 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // A line without an event is left out, so the result can hold fewer than count values or
        // be empty.
        if (received.load() > i) {
            latencies.push_back(
                std::chrono::duration<double, std::milli>(arrivals[static_cast<size_t>(i)] - sent).count());
        }
        // Counted from the moment of sending, so the pace stays at one line per 50 ms whatever the
        // wait took; after a longer wait it returns at once.
        std::this_thread::sleep_until(sent + std::chrono::milliseconds(50));
    }
    // Stopped while the subscriptions, the counter and the arrival slots still exist.
    watcher.stop();
    // Sorted so that main can read percentiles by position.
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Times the chat-log pipeline against wc -l on a generated log"};
    int64_t size = 1'000'000'000;
    uint64_t seed = 1;
    std::string work;
    std::string vardant = vardant::test::vardant_binary().string();
    app.add_option("--size", size, "Size of the generated log in bytes");
    app.add_option("--seed", seed, "Seed of the generated log");
    app.add_option("--work", work, "Folder for the log and the databases (default: a temporary one)");
    app.add_option("--vardant", vardant, "The program to time");
    CLI11_PARSE(app, argc, argv);

    // Lives until the end of main, so the temporary folder stays while the programs use it. A
    // folder given with --work is not removed.
    std::optional<vardant::test::TempDir> scratch;
    if (work.empty()) scratch.emplace("chatlog-throughput");
    const fs::path folder = scratch ? scratch->path() : fs::path(work);
    fs::create_directories(folder);
    const fs::path log = folder / "chat.log";
    try {
        fmt::print("generating {} bytes (seed {}) ...\n", size, seed);
        vardant::bench::write_chat_log(log, size, seed);
        // Decimal megabytes of the real file, which can be slightly smaller than the requested
        // size because only whole lines are written.
        const double mb = static_cast<double>(fs::file_size(log)) / 1e6;
        {
            std::ifstream warm(log, std::ios::binary);
            std::vector<char> buffer(1 << 20);
            // The last, shorter read ends the loop, but its bytes have been read from the file as
            // well, so the whole log has passed through once.
            while (warm.read(buffer.data(), buffer.size())) {
            }
        }

        const double wc = time_wc(log);
        int64_t lines = 0;
        // Has to run before the rows are printed, since it fills in the line count.
        const double text = time_text_pipeline(log, lines);
        // Read before the live test adds to this process. The value also covers generating the
        // log, since the peak is that of the process so far.
        const long text_rss = peak_rss_mib(RUSAGE_SELF);

        for (const char* run : {"parse", "headless", "stop"}) {
            // Each timed run starts from an emptied folder, so a database left by an earlier run
            // in the same --work folder cannot shorten the catch-up.
            fs::remove_all(folder / run);
            fs::create_directories(folder / run);
            write_settings(folder / run, log);
        }
        const double parse = time_batch_parse(vardant, folder / "parse");
        const double catch_up = time_headless_catch_up(vardant, folder / "headless");
        // Read after the parse and headless runs and before the stop test, so it is the peak of
        // the largest child up to here, wc included.
        const long child_rss = peak_rss_mib(RUSAGE_CHILDREN);
        const double stop = time_stop_during_catch_up(vardant, folder / "stop");
        const auto live = live_latencies_ms(folder, 200);

        // Prints one stage with its rates and its ratio to wc. With 1000 MB, a stage of 4 s and wc
        // at 0.5 s, that is 250.0 MB/s and 8.0 x wc.
        auto row = [&](const char* name, double seconds) {
            fmt::print("{:<22} {:8.2f} s {:12.0f} lines/s {:8.1f} MB/s {:8.1f} x wc\n", name, seconds,
                       static_cast<double>(lines) / seconds, mb / seconds, seconds / wc);
        };
        fmt::print("\n{:.0f} MB, {} lines\n", mb, lines);
        row("wc -l", wc);
        row("text pipeline", text);
        row("vardant --parse", parse);
        row("headless catch-up", catch_up);
        fmt::print("peak RSS: text pipeline {} MiB, vardant {} MiB\n", text_rss, child_rss);
        fmt::print("stop during catch-up: {:.3f} s\n", stop);
        // With no values there is no percentile to take. With 200 values, p50 is the one at index
        // 100 and p99 the one at index 198.
        if (!live.empty()) {
            fmt::print("live latency over {} lines: p50 {:.1f} ms, p99 {:.1f} ms\n", live.size(),
                       live[live.size() / 2], live[std::min(live.size() - 1, live.size() * 99 / 100)]);
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
