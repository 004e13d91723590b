// hunt_live_burst [--lines N] [--seed N]
//
// A live burst: the watcher wakes to N generated lines (seed 1) appended at
// once and publishes each. Timed with the watcher alone and with the hunt
// tracker listening, on a file database with the default durability; also
// the cost of one committed write on the same disk. Figures are printed,
// never asserted.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

#include "bench/chat_parser/chat_log_generator.h"
#include "client/chat_parser/chat_log_watcher.h"
#include "client/chat_parser/chat_records.h"
#include "client/core/app_paths.h"
#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/hunt/hunt_tracker.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vardant;
using Steady = std::chrono::steady_clock;

// Measures how fast appended chat lines travel through the log watcher, and how much the hunt
// tracker adds. The main function generates one text and hands it to run_burst twice, without and
// then with the tracker, so both runs see identical input. Each run uses a new folder and
// database, waits for the watcher to finish its catch-up, appends the text and polls the stored
// parser state until the last line is recorded. A bus subscriber counts combat events on the way.
struct Burst {
    double seconds = 0;
    int64_t combat_events = 0;
};

// `lines` must equal the number of newlines in `text`: the polling loop has no time limit and ends
// only when the stored line number reaches it.
Burst run_burst(const std::string& text, int64_t lines, bool with_tracker) {
    test::TempDir dir;
    const fs::path log = dir.path() / "chat.log";
    // Creates the empty log before the watcher starts, so the catch-up finds no lines and the
    // count begins with the burst.
    std::ofstream(log, std::ios::binary).flush();
    AppConfig config;
    config.set_chat_log_path(log.string());
    EventBus bus;
    Database db(dir.path() / "vardant.db");
    AppServices services(config, bus, db, system_clock(), AppPaths::get());
    // Atomic because the event handlers write these values while this thread polls or later reads
    // them.
    std::atomic<bool> live{false};
    std::atomic<int64_t> combat{0};
    // Subscribed before the watcher starts. If the event came first, `live` would stay false and
    // the wait below would not end.
    Subscription on_live(bus, chat::catchup_complete_event, [&] { live = true; });
    Subscription on_combat(bus, chat::combat_event, [&](const chat::CombatEvent&) { ++combat; });
    std::shared_ptr<Worker> tracker;
    if (with_tracker) {
        hunt::HuntTrackerOptions options;
        options.cache_path = dir.path() / "loadouts.json";
        tracker = hunt::make_hunt_tracker(services, std::move(options));
    }
    auto watcher = chat::make_chat_log_watcher(services, false);
    watcher->start();
    while (!live) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The clock starts before the write, so the figure includes appending the text and the
    // watcher's delay in noticing it. Leaving the block closes the stream, which flushes the text
    // before polling begins.
    const auto start = Steady::now();
    {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        out << text;
    }
    for (;;) {
        // There may be no state yet, hence the check before reading it. Polling each millisecond
        // makes the result coarse by about that much, which is little against a large burst.
        const auto state = db.get_parser_state(log.string());
        if (state && state->last_line_number >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    // The source of events stops before its listener, and both stop after the time has been taken.
    watcher->stop();
    if (tracker) tracker->stop();
    return {seconds, combat.load()};
}

// Returns the mean over 200 separate writes, so 500 ms in total would give 2.5 ms for one.
double one_commit_ms() {
    test::TempDir dir;
    Database db(dir.path() / "vardant.db");
    const int writes = 200;
    const auto start = Steady::now();
    for (int i = 0; i < writes; ++i) db.insert_tier_increase("2024-05-01T12:00:00", "Opalo", 1.0);
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count() / writes;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Live burst of chat lines with and without the hunt tracker"};
    int64_t lines = 20000;
    uint64_t seed = 1;
    cli.add_option("--lines", lines);
    cli.add_option("--seed", seed);
    CLI11_PARSE(cli, argc, argv);
    // Must come before run_burst, which calls AppPaths::get().
    AppPaths::init(false);

    bench::ChatLogGenerator generator(seed);
    std::string text;
    int64_t count = 0;
    while (count < lines) {
        const auto before = text.size();
        generator.append_next(text);
        // One call may append several lines, so only the newly added part is searched for
        // newlines. The total can pass the requested number, which is why `count`, not `lines`,
        // goes to the runs and the rates.
        for (auto i = before; i < text.size(); ++i) count += text[i] == '\n';
    }
    const Burst alone = run_burst(text, count, false);
    const Burst tracked = run_burst(text, count, true);
    std::cout << fmt::format("lines {}, combat events {}\n", count, tracked.combat_events);
    std::cout << fmt::format("watcher alone:     {:.2f} s, {:.0f} lines/s\n", alone.seconds,
                             count / alone.seconds);
    std::cout << fmt::format("watcher + tracker: {:.2f} s, {:.0f} lines/s, {:.0f} combat events/s\n",
                             tracked.seconds, count / tracked.seconds,
                             tracked.combat_events / tracked.seconds);
    // For example, 1.0 s alone and 1.5 s with the tracker print 1.50.
    std::cout << fmt::format("time ratio {:.2f}\n", tracked.seconds / alone.seconds);
    std::cout << fmt::format("one commit {:.2f} ms\n", one_commit_ms());
    return 0;
}
