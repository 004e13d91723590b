/*
 * Builds the surroundings a screenshot needs and takes them down again. The constructor works in a
 * fixed order: fake service, clock, services, window, overlays, then the context handed to the
 * shots; each step uses addresses or objects from the ones before. Everything lives in one
 * heap-allocated Parts, so the pointers and references the pieces hold to each other stay good
 * while the world exists. The fake's request observer stamps the time of the latest request, and
 * the context's wait function reads that stamp to tell when loading has settled.
 */
#include "tools/screenshots/shot_world.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkProxyFactory>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <utility>

#include "client/app/ui_wiring_table.h"
#include "client/auth/oauth_client.h"
#include "client/core/app_paths.h"
#include "client/core/clock.h"
#include "client/core/logger.h"
#include "client/platform/fake/fake_desktop_shell.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/shell/main_window.h"
#include "client/ui/theme.h"
#include "client/ui/theme_style.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/fake_tray.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/loadout_shots.h"

namespace vardant::tools {

namespace {

// Given to the fake as a known token and to the services as their sign-in, so both sides must use
// the same value.
constexpr char SIGNED_IN_TOKEN[] = "screenshot-token";
// A closed port on this machine: every address off it is sent there.
constexpr char NOWHERE[] = "http://127.0.0.1:9";

// Covers requests made through Qt's network classes; the environment variables cover libcurl.
class LoopbackOnly : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override {
        const QString host = query.peerHostName();
        // The comparison is on the exact text, so any other spelling, even another loopback
        // address, goes to the closed port.
        if (host == "127.0.0.1" || host == "localhost" || host == "::1") return {QNetworkProxy::NoProxy};
        return {QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", 9)};
    }
};

// A plain tick count rather than a time_point, so that it fits in an atomic; the wait loop turns
// it back into a time_point.
std::chrono::steady_clock::rep steady_now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

void keep_requests_on_this_machine() {
    // libcurl's proxy variables; it keeps loopback addresses off the proxy itself.
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qputenv(name, NOWHERE);
    // Qt takes ownership of the factory, so it is not deleted here.
    QNetworkProxyFactory::setApplicationProxyFactory(new LoopbackOnly);
}

// Members are destroyed in reverse order: the window goes before the desktop, browser and services
// it points to, and those before the fake. Keep that order when adding one.
struct ShotWorld::Parts {
    explicit Parts(const ShotWorldOptions& options)
        : package("vardant-screenshots-package"),
          paths(AppPaths{test::private_package(package.path()).parent_path(), std::nullopt}),
          fake(fake::FakeServiceOptions{options.fixtures, true}) {}

    // A package folder of this run's own, with the build's assets: pages keep
    // their caches and stores beside the program, and runs side by side would
    // share the build's otherwise.
    test::TempDir package;
    ScopedAppPaths paths;
    test::TempDir temp;
    fake::FakeService fake;
    // Atomic, so the observer may write it from another thread while the wait loop reads it.
    std::atomic<std::chrono::steady_clock::rep> last_request{steady_now()};
    test::FakeClock clock;
    std::optional<test::ShellServices> shell;
    platform::RecordingUrlOpener browser;
    platform::FakeDesktopShell desktop;
    std::optional<ui::MainWindow> window;
    std::shared_ptr<ui::OverlayControl> overlay_manager;
    std::optional<ui::OverlayContext> overlay_context;
    std::optional<ShotContext> context;
    bool closed = false;
};

ShotWorld::ShotWorld(ShotWorldOptions options) {
    parts_ = std::make_unique<Parts>(options);
    Parts& p = *parts_;
    // The look's arrows come from the package folder.
    ui::theme::apply_application_look();
    log::init(false);
    // Set before the service starts, so that no request goes unstamped.
    p.fake.set_request_observer([&p](const fake::RecordedRequest&, int) { p.last_request = steady_now(); });
    p.fake.start();
    p.fake.add_token(SIGNED_IN_TOKEN);
    if (options.before_window) options.before_window(p.fake);

    // The clock only moves by a difference: standing at 12:00 with 15:30 wanted, it is advanced by
    // 3 h 30 min.
    if (options.now)
        p.clock.advance(
            std::chrono::duration_cast<std::chrono::microseconds>(*options.now - p.clock.utc_now()));
    test::ShellServicesOptions shell_options;
    shell_options.folder = p.temp.path();
    shell_options.site_base = p.fake.site_base();
    shell_options.api_base = p.fake.public_base();
    shell_options.cache_dir = p.temp.path() / "cache";
    shell_options.signed_in_token = SIGNED_IN_TOKEN;
    // The services' "now": the given time, else the machine's clock.
    shell_options.clock = options.now ? static_cast<Clock*>(&p.clock) : &system_clock();
    test::ShellServices& shell = p.shell.emplace(shell_options);
    // The loadout page's calculator on the scripts the loadout tests use.
    shell.config().set_js_utils_path(CONTRACT_SCRIPTS);

    ui::MainWindowArgs args{shell.services(), shell.config_path(), shell.app_signals()};
    args.wiring = app::make_ui_wiring();
    // The article's video stills come from the fake too.
    args.wiring.pages[ui::PAGE_DASHBOARD] =
        app::dashboard_page_factory(ui::NewsLinks{.video_still_base = p.fake.site_base()});
    args.url_opener = &p.browser;
    args.desktop_shell = &p.desktop;
    args.make_tray = [] { return std::make_unique<test::FakeTray>(); };
    args.chat_image_host = p.fake.site_base() + "/chat-cdn";
    // A copy, because args is moved into the window on the next line and the overlay functions are
    // still needed after that.
    const ui::UiWiring wiring = args.wiring;
    ui::MainWindow& window = p.window.emplace(std::move(args));
    if (options.window_built) options.window_built();

    if (wiring.overlay_manager) p.overlay_manager = wiring.overlay_manager(shell.services());
    window.show();
    // Only reported: the set-up goes on, and a shot may still grab the window.
    if (!test::run_events_until_exposed(&window)) std::cerr << "the window was not exposed\n";
    if (p.overlay_manager && wiring.create_overlays) {
        // Kept in Parts instead of on the stack, so a reference the overlays hold outlives this
        // constructor.
        p.overlay_context.emplace(ui::OverlayContext{shell.services(), shell.config_path(),
                                                     shell.app_signals(), window, *p.overlay_manager,
                                                     p.browser});
        wiring.create_overlays(*p.overlay_context);
    }
    // Started before the first wait below, so that requests it makes count towards the quiet.
    shell.services().oauth_client()->refresh_in_background();

    p.context.emplace(ShotContext{window, shell,
                                  [&p] {
                                      const auto quiet = std::chrono::milliseconds(500);
                                      QDeadlineTimer limit(10000);
                                      // Each wait counts from its own start. With the last request
                                      // 3 s ago, the loop would otherwise return after its first
                                      // 20 ms, before a page just opened had sent anything.
                                      p.last_request = std::max(p.last_request.load(), steady_now());
                                      while (!limit.hasExpired()) {
                                          test::run_events_for(20);
                                          const std::chrono::steady_clock::time_point last{
                                              std::chrono::steady_clock::duration(p.last_request.load())};
                                          // A request 400 ms into the wait moves the earliest end
                                          // from 500 to 900 ms.
                                          if (std::chrono::steady_clock::now() - last >= quiet) return true;
                                      }
                                      return false;
                                  },
                                  p.fake});
    p.context->wait_until_quiet();
}

ShotWorld::~ShotWorld() { close(); }

void ShotWorld::close() {
    // The flag is set before the work, so the destructor's call does nothing after an explicit
    // close.
    if (std::exchange(parts_->closed, true)) return;
    parts_->window->cleanup();
    if (parts_->overlay_manager) parts_->overlay_manager->stop();
}

ShotContext& ShotWorld::context() { return *parts_->context; }

}  // namespace vardant::tools
