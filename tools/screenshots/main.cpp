// vardant-screenshots OUT [--fixtures DIR] [--only NAME,...] [--clock ISO-TIME] [--list]
//                     [--walk FILE [--mutate KIND --mutate-route "METHOD pattern"...]] [--clips FILE]
// Writes the shot table's PNG files and an index page (index.html) of them:
// the real main window with the program's page table, offscreen on one
// 1920x1080 screen, its services on an in-process fake web service and signed
// in with a token the fake knows. Each shot is taken with its own fixture
// folder, in parts that run side by side (shot_parts.h); --fixtures takes
// every shot in this process with that one folder instead.
// With --walk the run is also recorded as a page walk (page_walk.h) into FILE.
// Every text a shot shows clipped is reported (clip_check.h), with --clips
// also into FILE.
#include "client/core/iso_time.h"
#include "client/ui/guarded_application.h"
#include "tests/fake_service/fake_service.h"
#include "tools/screenshots/clip_check.h"
#include "tools/screenshots/index_page.h"
#include "tools/screenshots/page_walk.h"
#include "tools/screenshots/shot_parts.h"
#include "tools/screenshots/shot_table.h"
#include "tools/screenshots/shot_world.h"

#include <CLI/CLI.hpp>
#include <QApplication>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <thread>

namespace vardant::tools {

namespace {

constexpr char SCREEN_CONFIG[] = VARDANT_SOURCE_DIR "/tests/ui/qpa/one_screen.json";
constexpr char FIXTURES_ROOT[] = VARDANT_SOURCE_DIR "/tests/fixtures";
constexpr int MAX_WORKERS = 8;

struct Options {
    std::filesystem::path out;
    // Empty: each shot's own folder.
    std::filesystem::path fixtures;
    // A part of a run in parts: no index page.
    bool part = false;
    std::string only;
    // Parts run side by side: the number of cores, at most MAX_WORKERS.
    int jobs = 0;
    std::string clock;
    bool list = false;
    std::filesystem::path walk;
    std::string mutation;
    std::vector<std::string> mutated_routes;
    std::filesystem::path clips;
};

std::vector<const Shot*> select_shots(const std::string& only) {
    std::vector<const Shot*> selected;
    if (only.empty()) {
        for (const Shot& shot : shot_table()) selected.push_back(&shot);
        return selected;
    }
    std::set<std::string> wanted;
    for (const QString& name : QString::fromStdString(only).split(u',', Qt::SkipEmptyParts))
        wanted.insert(name.trimmed().toStdString());
    for (const std::string& name : wanted) {
        const auto& table = shot_table();
        if (std::none_of(table.begin(), table.end(), [&](const Shot& shot) { return shot.name == name; }))
            throw CLI::ValidationError("--only", "unknown shot \"" + name + "\"");
    }
    for (const Shot& shot : shot_table()) {
        if (wanted.count(shot.name)) selected.push_back(&shot);
    }
    return selected;
}

int run_in_parts(const Options& options, const std::vector<const Shot*>& shots) {
    PartsOptions parts;
    parts.program = std::filesystem::read_symlink("/proc/self/exe");
    parts.out = options.out;
    parts.fixtures_root = FIXTURES_ROOT;
    if (!options.clock.empty()) parts.shared_args.insert(parts.shared_args.end(), {"--clock", options.clock});
    if (!options.mutation.empty())
        parts.shared_args.insert(parts.shared_args.end(), {"--mutate", options.mutation});
    for (const std::string& route : options.mutated_routes)
        parts.shared_args.insert(parts.shared_args.end(), {"--mutate-route", route});
    parts.walk = options.walk;
    parts.clips = options.clips;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    parts.workers = std::clamp(options.jobs > 0 ? options.jobs : cores, 1, MAX_WORKERS);
    std::filesystem::create_directories(options.out);
    const bool ok = run_parts(shots, parts);
    write_index_page(options.out, shots, {});
    return ok ? 0 : 1;
}

int run(const Options& options, int& argc, char** argv) {
    const std::vector<const Shot*> shots = select_shots(options.only);
    std::optional<std::chrono::sys_time<std::chrono::microseconds>> now;
    if (!options.clock.empty()) {
        const std::optional<IsoTime> time = parse_iso_time(options.clock);
        if (!time) {
            std::cerr << "--clock: not an ISO 8601 time: " << options.clock << "\n";
            return 2;
        }
        now = time->to_utc();
    }
    if (options.fixtures.empty()) return run_in_parts(options, shots);
    keep_requests_on_this_machine();

    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SCREEN_CONFIG);
    ui::GuardedApplication app(argc, argv);
    // A caret that does not blink: two runs of one shot draw it alike.
    QApplication::setCursorFlashTime(0);
    std::filesystem::create_directories(options.out);

    std::optional<PageWalk> walk;
    ShotWorldOptions world_options;
    world_options.fixtures = options.fixtures;
    world_options.now = now;
    if (!options.walk.empty()) {
        world_options.before_window = [&](fake::FakeService& fake) {
            walk.emplace(fake, options.mutation,
                         std::set<std::string>(options.mutated_routes.begin(), options.mutated_routes.end()));
        };
    }
    ShotWorld world(std::move(world_options));
    ShotContext& context = world.context();

    bool failed = false;
    ClipCheck clip_check;
    for (const Shot* shot : shots) {
        const std::filesystem::path file = options.out / (shot->name + ".png");
        QImage image;
        clip_check.begin_shot(shot->name);
        try {
            image = shot->take(context);
        } catch (const std::exception& error) {
            std::cerr << "shot " << shot->name << " failed: " << error.what() << "\n";
        }
        for (const ClippedText& clipped : clip_check.end_shot())
            std::cerr << "shot " << shot->name << ": clipped text \"" << clipped.text.toStdString() << "\" ("
                      << clipped.why.toStdString() << ") in " << clipped.path.toStdString() << "\n";
        if (walk) walk->after_shot(shot->name);
        if (image.isNull() || !image.save(QString::fromStdString(file.string()), "PNG")) {
            std::cerr << "shot " << shot->name << " failed\n";
            failed = true;
            continue;
        }
        std::cout << "wrote " << file.string() << std::endl;
    }
    world.close();
    if (!options.clips.empty()) std::ofstream(options.clips) << clip_check.record().dump(1);
    if (walk) {
        std::ofstream(options.walk) << walk->record().dump(1);
        walk.reset();
    }
    if (!options.part) write_index_page(options.out, shots, options.fixtures.string());
    return failed ? 1 : 0;
}

}  // namespace

}  // namespace vardant::tools

int main(int argc, char** argv) {
    vardant::tools::Options options;
    CLI::App cli{"Writes the program's screenshots as PNG files."};
    cli.add_option("OUT", options.out, "Folder the PNG files go to");
    cli.add_option("--fixtures", options.fixtures,
                   "Folder the in-process fake web service serves for every shot (default: each shot's own)");
    cli.add_flag("--part", options.part, "A part of a run in parts (no index page)")->group("");
    cli.add_option("--only", options.only, "Only these shots, separated by commas");
    cli.add_option("--jobs", options.jobs, "Parts run side by side (default: the number of cores, at most 8)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--clock", options.clock, "The time the services' clock stands at (ISO 8601)");
    cli.add_flag("--list", options.list, "Print the shot names and stop");
    cli.add_option("--walk", options.walk, "Record the run as a page walk into this JSON file");
    cli.add_option("--clips", options.clips, "Write the texts the shots show clipped into this JSON file");
    cli.add_option("--mutate", options.mutation,
                   "With --walk: the reply shape the mutated routes answer with")
        ->check(CLI::IsMember(vardant::tools::reply_mutations()));
    cli.add_option("--mutate-route", options.mutated_routes,
                   "With --mutate: a route (\"METHOD pattern\") whose replies are mutated; repeatable");
    std::string js_host;
    cli.add_option("--js-host", js_host,
                   "The calculator's helper program for the loadout shots (default: $VARDANT_JS_HOST, "
                   "else the build folder's vardant-js-host)");
    CLI11_PARSE(cli, argc, argv);
    // The loadout shots read it there, as the calculator tests do.
    if (!js_host.empty()) qputenv("VARDANT_JS_HOST", QByteArray::fromStdString(js_host));
    if (options.list) {
        for (const auto& shot : vardant::tools::shot_table()) std::cout << shot.name << "\n";
        return 0;
    }
    if (options.out.empty()) {
        std::cerr << "OUT is required\n";
        return 2;
    }
    try {
        return vardant::tools::run(options, argc, argv);
    } catch (const CLI::ValidationError& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
}
