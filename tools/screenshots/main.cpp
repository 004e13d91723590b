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
#include "client/app/ui_wiring_table.h"
#include "client/auth/oauth_client.h"
#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/iso_time.h"
#include "client/core/logger.h"
#include "client/platform/fake/fake_desktop_shell.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/guarded_application.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/fake_tray.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/clip_check.h"
#include "tools/screenshots/index_page.h"
#include "tools/screenshots/loadout_shots.h"
#include "tools/screenshots/page_walk.h"
#include "tools/screenshots/shot_parts.h"
#include "tools/screenshots/shot_table.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkProxyFactory>
#include <QTest>

#include <atomic>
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
constexpr char SIGNED_IN_TOKEN[] = "screenshot-token";
constexpr char FIXTURES_ROOT[] = VARDANT_SOURCE_DIR "/tests/fixtures";
// A closed port on this machine: every address off it is sent there.
constexpr char NOWHERE[] = "http://127.0.0.1:9";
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

// The run's requests reach only the fake: an address on another host, as a
// shot that forgot to point a client at the fake would make, fails at once
// on a closed local port, without a name look-up.
class LoopbackOnly : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        if (host == "127.0.0.1" || host == "localhost" || host == "::1") return {QNetworkProxy::NoProxy};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 9)};
    }
};

void keep_requests_on_this_machine() {
    // libcurl's proxy variables; it keeps loopback addresses off the proxy itself.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, NOWHERE);
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnly);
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
    // A package folder of this run's own, with the build's assets: pages keep
    // their caches and stores beside the program, and runs side by side would
    // share the build's otherwise.
    const test::TempDir package("vardant-screenshots-package");
    ScopedAppPaths paths(AppPaths{test::private_package(package.path()).parent_path(), std::nullopt});
    ui::theme::apply_application_look();
    log::init(false);

    std::filesystem::create_directories(options.out);
    test::TempDir temp;
    fake::FakeService fake(fake::FakeServiceOptions{options.fixtures, true});
    std::atomic<std::chrono::steady_clock::rep> last_request{
        std::chrono::steady_clock::now().time_since_epoch().count()};
    fake.set_request_observer([&](const fake::RecordedRequest&, int) {
        last_request = std::chrono::steady_clock::now().time_since_epoch().count();
    });
    fake.start();
    fake.add_token(SIGNED_IN_TOKEN);
    std::optional<PageWalk> walk;
    if (!options.walk.empty()) {
        walk.emplace(fake, options.mutation,
                     std::set<std::string>(options.mutated_routes.begin(), options.mutated_routes.end()));
    }

    test::FakeClock clock;
    if (now) clock.advance(std::chrono::duration_cast<std::chrono::microseconds>(*now - clock.utc_now()));
    test::ShellServicesOptions shell_options;
    shell_options.folder = temp.path();
    shell_options.site_base = fake.site_base();
    shell_options.api_base = fake.public_base();
    shell_options.cache_dir = temp.path() / "cache";
    shell_options.signed_in_token = SIGNED_IN_TOKEN;
    // The services' "now": the given time, else the machine's clock.
    shell_options.clock = now ? static_cast<Clock*>(&clock) : &system_clock();
    test::ShellServices shell(shell_options);
    // The loadout page's calculator on the scripts the loadout tests use.
    shell.config().set_js_utils_path(CONTRACT_SCRIPTS);

    platform::RecordingUrlOpener browser;
    platform::FakeDesktopShell desktop;
    ui::MainWindowArgs args{shell.services(), shell.config_path(), shell.app_signals()};
    args.wiring = app::make_ui_wiring();
    // The article's video stills come from the fake too.
    args.wiring.pages[ui::PAGE_DASHBOARD] =
        app::dashboard_page_factory(ui::NewsLinks{.video_still_base = fake.site_base()});
    args.url_opener = &browser;
    args.desktop_shell = &desktop;
    args.make_tray = [] { return std::make_unique<test::FakeTray>(); };
    args.chat_image_host = fake.site_base() + "/chat-cdn";
    const ui::UiWiring wiring = args.wiring;
    ui::MainWindow window(std::move(args));

    std::shared_ptr<ui::OverlayControl> overlay_manager;
    std::optional<ui::OverlayContext> overlay_context;
    if (wiring.overlay_manager) overlay_manager = wiring.overlay_manager(shell.services());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) std::cerr << "the window was not exposed\n";
    if (overlay_manager && wiring.create_overlays) {
        overlay_context.emplace(ui::OverlayContext{shell.services(), shell.config_path(), shell.app_signals(),
                                                   window, *overlay_manager, browser});
        wiring.create_overlays(*overlay_context);
    }
    shell.services().oauth_client()->refresh_in_background();

    ShotContext context{window, shell,
                        [&] {
                            const auto quiet = std::chrono::milliseconds(500);
                            QDeadlineTimer limit(10000);
                            last_request =
                                std::max(last_request.load(),
                                         std::chrono::steady_clock::now().time_since_epoch().count());
                            while (!limit.hasExpired()) {
                                QTest::qWait(20);
                                const std::chrono::steady_clock::time_point last{
                                    std::chrono::steady_clock::duration(last_request.load())};
                                if (std::chrono::steady_clock::now() - last >= quiet) return true;
                            }
                            return false;
                        },
                        fake};
    context.wait_until_quiet();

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
    window.cleanup();
    if (overlay_manager) overlay_manager->stop();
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
