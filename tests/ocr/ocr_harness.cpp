// The scanner as a program of its own, for tests that drive it from outside
// against a real X server: a real event bus, settings and a database in the
// working folder, the orchestrator on the real screen capture, and the
// "ocr-scan" restart loop on its thread.
//
//   ocr_harness --package DIR --work DIR [--timings fast|production]
//               [--detect-timeout SECONDS]
//
// DIR of --package holds "assets/" and "data/" (a rendered scene's output
// folder will do); "debug_output" is written there. Every bus event goes to
// stdout as one JSON line {"event": ..., "payload": ...}, between the log
// lines. Commands on stdin, one per line:
//   cancel       publishes "ocr_cancel"
//   roi <json>   publishes "roi_config_changed" with the JSON object
//   quit         stops the orchestrator and ends (so does the end of input)
#include "client/app/app.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/database/database.h"
#include "client/core/event_bus.h"
#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/core/numbers.h"
#include "client/core/process_exit.h"
#include "client/core/thread.h"
#include "client/ocr/game_frames.h"
#include "client/ocr/orchestrator.h"
#include "client/ocr/scan_records.h"
#include "client/ocr/screen_capturer.h"
#include "tests/support/ocr/scan_fixture.h"

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace vardant;

struct Options {
    fs::path package;
    fs::path work;
    bool production_timings = false;
    std::optional<double> detect_timeout;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "ocr_harness: " << problem << "\n"
              << "usage: ocr_harness --package DIR --work DIR [--timings fast|production] "
                 "[--detect-timeout SECONDS]\n";
    std::exit(2);
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) usage(flag + " needs a value");
        const std::string value = argv[i + 1];
        if (flag == "--package") {
            options.package = value;
        } else if (flag == "--work") {
            options.work = value;
        } else if (flag == "--timings" && (value == "fast" || value == "production")) {
            options.production_timings = value == "production";
        } else if (flag == "--detect-timeout") {
            const auto seconds = parse_double(value);
            if (!seconds || *seconds <= 0) usage("--detect-timeout needs a positive number of seconds");
            options.detect_timeout = *seconds;
        } else {
            usage("unknown option " + flag + " " + value);
        }
    }
    if (options.package.empty() || options.work.empty()) usage("--package and --work are required");
    return options;
}

// The payload as JSON; an event without payload shows null.
Json payload_json(const Json& json) { return json; }
Json payload_json(const ocr::SkillReading& reading) { return reading.to_json(); }
Json payload_json(const ocr::ScanProgress& progress) { return progress.to_json(); }
Json payload_json(const ocr::SkillScanResult& result) { return result.to_json(); }

class EventPrinter {
public:
    explicit EventPrinter(EventBus& bus) {
        using namespace ocr;
        for (const Event<void>& event :
             {ocr_page_changed_event, ocr_overlays_hide_event, ocr_overlays_show_event, ocr_cancel_event}) {
            subscriptions_.emplace_back(bus, event,
                                        [this, name = event.name] { print(name, [] { return nullptr; }); });
        }
        print_each(bus, skill_scanned_event);
        print_each(bus, ocr_progress_event);
        print_each(bus, ocr_complete_event);
        print_each(bus, debug_regions_event);
        print_each(bus, debug_row_event);
        print_each(bus, roi_config_changed_event);
    }

private:
    template <class Record>
    void print_each(EventBus& bus, const Event<Record>& event) {
        subscriptions_.emplace_back(bus, event, [this, name = event.name](const Record& payload) {
            print(name, [&payload] { return payload_json(payload); });
        });
    }

    void print(std::string_view name, const std::function<Json()>& payload) {
        Json line = Json::object();
        line["event"] = std::string(name);
        try {
            line["payload"] = payload();
        } catch (const std::exception& e) {
            line["payload"] = Json{{"unprintable", e.what()}};
        }
        const std::string text = write_json(line, JsonStyle::spaced()) + "\n";
        // One write per line: stdio's own lock keeps it whole between log lines.
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

    std::mutex mutex_;
    std::vector<Subscription> subscriptions_;
};

void read_commands(EventBus& bus, ScanRunner& orchestrator) {
    auto& logger = log::get_logger("Harness");
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") break;
        if (line == "cancel") {
            bus.publish(ocr::ocr_cancel_event);
        } else if (line.rfind("roi ", 0) == 0) {
            Json regions;
            try {
                regions = Json::parse(line.substr(4));
            } catch (const std::exception& e) {
                logger.warning("Malformed roi command: {}", e.what());
                continue;
            }
            bus.publish(ocr::roi_config_changed_event, regions);
        } else if (!line.empty()) {
            logger.warning("Unknown command: {}", line);
        }
    }
    logger.info("Stopping");
    orchestrator.stop();
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    log::init(true);
    auto& logger = log::get_logger("Harness");
    try {
        fs::create_directories(options.work);
        const fs::path package = fs::absolute(options.package);
        const fs::path work = fs::absolute(options.work);
        // Captured templates resolve against the working folder, caches and
        // debug images against the package folder, whichever way a part asks.
        fs::current_path(work);
        static ScopedAppPaths paths(AppPaths{package, std::nullopt});

        static AppConfig config;
        config.set_database_path((work / "data" / "vardant_client.db").string());
        static EventBus bus;
        static Database db(config.database_path());
        static EventPrinter printer(bus);

        auto environment =
            ocr::ScanEnvironment::production([](const ocr::ReferenceRequest& request) -> std::string {
                throw std::runtime_error("the harness makes no requests: " + request.url);
            });
        environment.frames = ocr::make_screen_game_frames(std::make_shared<ocr::ScreenCapturer>());
        environment.package_dir = package;
        environment.working_dir = work;
        if (!options.production_timings)
            environment.timings = test::fast_scan_timings(test::ScanPace::x_server);
        if (options.detect_timeout) {
            environment.timings.detect_timeout = ocr::ScanTimings::Seconds(*options.detect_timeout);
        }

        auto orchestrator = std::make_shared<ocr::ScanOrchestrator>(config, bus, db, environment);
        logger.info("Scanner ready");
        start_thread(
            "ocr-scan", [orchestrator] { app::run_ocr_restart_loop(*orchestrator); }, true);
        read_commands(bus, *orchestrator);
    } catch (const std::exception& e) {
        logger.error("Harness failed: {}", e.what());
        exit_process(1);
    }
    // The scanning thread is never joined; no destructor may run under it.
    exit_process(0);
}
